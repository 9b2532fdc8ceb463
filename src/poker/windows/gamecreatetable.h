#pragma once

#include "rooms/windows/creationform.h"

// "New Texas Hold'em": a name, an optional password and a description for a
// new table. One dialog for the run; it deletes itself on close.
class GameCreateTable : public CreationForm {
  Q_OBJECT
 public:
  explicit GameCreateTable(ChatSettings *settings, Sender *sender, QWidget *parent = nullptr);

  // The name box becomes "<nick>'s Table".
  void presetName(const QString &nick);

 protected:
  std::optional<QString> refusal(const creation::Input &input) const override;
  OutMessage message(const creation::Fields &fields) const override;
  JoinPlace place() const override { return JoinPlace::Table; }
};
