#pragma once

#include "rooms/windows/creationform.h"

// "Create Tavemo Channel.": a name, an optional password and a topic for a
// new room. One dialog at a time; it deletes itself on close.
class ChatCreate : public CreationForm {
  Q_OBJECT
 public:
  explicit ChatCreate(ChatSettings *settings, Sender *sender, QWidget *parent = nullptr);

 protected:
  std::optional<QString> refusal(const creation::Input &input) const override;
  OutMessage message(const creation::Fields &fields) const override;
  JoinPlace place() const override { return JoinPlace::Room; }
};
