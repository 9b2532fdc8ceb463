#pragma once

#include "foundation/windows/skinnable.h"

#include <QWidget>

class ChatSettings;
class QFrame;
class QLabel;

// The buddy tooltip: a small borderless window on top of the others that
// shows a buddy's tooltip text next to the pointer. One for the whole run,
// made on first use and then only shown and hidden. Another of our windows
// opening hides it.
class ChatBuddylistTooltip : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  explicit ChatBuddylistTooltip(const ChatSettings *settings = nullptr, QWidget *parent = nullptr);

  // Shows `text` (lines broken with CR or CR LF) with the window's top-left
  // corner at `topLeft`, moved inside the screen when it would leave it.
  void ShowTip(const QString &text, const QPoint &topLeft);
  // The text as given, and as the label shows it.
  QString tipText() const { return m_text; }
  QString shownText() const;
  void DoSkin() override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

 private:
  const ChatSettings *m_settings;
  QFrame *m_frame = nullptr;  // frameTTip3
  QLabel *m_label = nullptr;  // LabelTooltip
  QString m_text;
};
