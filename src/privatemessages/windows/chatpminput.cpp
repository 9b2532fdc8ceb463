// The input side of the private-message window: the input box's keys, the
// window's own keys and the Send action.
#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "connection/sender.h"
#include "directconnect/directconnection.h"
#include "foundation/chatsettings.h"
#include "foundation/session.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/themecolor.h"
#include "privatemessages/pminput.h"
#include "privatemessages/pmslot.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/conversationview.h"
#include "rooms/roomlines.h"
#include "rooms/windows/clearpages.h"
#include "rooms/windows/historykeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace {

constexpr qint64 kAwayNick = 0xFF;      // red
constexpr qint64 kAwayText = 0xFF0000;  // blue

bool isEnter(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

QString ChatPM::myNick() const {
  return m_s.session ? m_s.session->MyNick : QString();
}

bool ChatPM::send(const OutMessage &message) {
  return m_s.sender && m_s.sender->SendPacket(message);
}

QString ChatPM::SelectedPartner() const {
  const PmTabs::Tab *t = m_tabs.selectedTab();
  return t ? t->caption : QString();
}

void ChatPM::InsertIntoInput(int slot, const QString &text) {
  QPlainTextEdit *box = input(slot);
  if (!box) return;
  QTextCursor cursor = box->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text);
  box->setTextCursor(cursor);
  box->setFocus();
}

bool ChatPM::SendSmiley(const QString &code) {
  const QString partner = SelectedPartner();
  if (partner.isEmpty() || !CheckWireText(QStringLiteral("Nick"), partner, this)) return false;
  const ColorScheme s = scheme();
  if (!send(out::PmSend(partner, code))) {
    refuseLine(selectedSlot(), code);
    return true;
  }
  line(partner, myNick() + u':', code, ThemeValue(ThemeColor(s.color9)), ThemeValue(ThemeColor(s.color10)),
       false);
  return true;
}

void ChatPM::Send() {
  const int slot = selectedSlot();
  QPlainTextEdit *box = input(slot);
  PmSlot *state = slotState(slot);
  if (!box || !state) return;
  const QString partner = state->partner();
  const QString typed = box->toPlainText();
  const InputKind kind = inputKind(typed);
  if (kind == InputKind::Empty) return;
  if (kind == InputKind::Clear) {
    box->clear();
    if (ConversationView *v = view(slot)) ClearChatBrowser(*v, scheme());
    box->setFocus();
    return;
  }
  // A closed link would swallow the line, or the next Enter would send it
  // run together with the next: it is refused aloud, and Up brings it back.
  if (!m_serverActions) {
    box->clear();
    refuseLine(slot, typed);
    return;
  }
  if (kind == InputKind::Back) {
    box->clear();
    if (!send(out::SessionCommand(QStringLiteral("/back")))) refuseLine(slot, typed);
    return;
  }
  if (kind == InputKind::Away) {
    if (!CheckWireText(QStringLiteral("Away message"), typed, this)) return;
    // Emptied first: an Enter that comes while the line is drawn finds
    // nothing left to send.
    box->clear();
    if (!send(out::SessionCommand(WireText(typed)))) {
      refuseLine(slot, typed);
      return;
    }
    line(partner, myNick() + u':', QStringLiteral("  ") + AwayEchoText(typed), kAwayNick, kAwayText, true);
    return;
  }
  if (!CheckWireText(QStringLiteral("Nick"), partner, this) ||
      !CheckWireText(QStringLiteral("Message"), typed, this))
    return;
  box->clear();
  state->typing().sent();
  // The link may have gone without the window hearing of it yet: only a
  // line that went out is shown as said.
  if (!send(out::PmSend(partner, WireText(typed)))) {
    refuseLine(slot, typed);
    return;
  }
  const ColorScheme s = scheme();
  line(partner, myNick() + u':', QStringLiteral("  ") + EchoText(typed), ThemeValue(ThemeColor(s.color9)),
       ThemeValue(ThemeColor(s.color10)), false);
  box->setFocus();
}

void ChatPM::refuseLine(int slot, const QString &typed) {
  PmSlot *state = slotState(slot);
  if (!state) return;
  const QString partner = state->partner();
  // The conversation's own status, not the console's.
  const RoomLineParts notice =
      roomnotice::NotSent(partner, state->notSent().refuse(typed, NotSentWhy::LinkDown));
  line(partner, QStringLiteral("Status: "), notice.text, notice.nickColour, notice.textColour, notice.bold);
  if (QPlainTextEdit *box = input(slot)) box->setFocus();
}

// F1: a screenshot when the link can take a file, otherwise the link's click.
void ChatPM::linkKey() {
  DirectConnection *l = link(selectedSlot());
  if (!l) return;
  if (l->transferState() == TransferState::SendFile)
    startCapture(true);
  else
    l->LinkClick();
}

// Up on the box's first line and Down on its last walk the lines that did
// not go out, once there is one; elsewhere they move the caret.
bool ChatPM::historyKey(QPlainTextEdit *box, const QKeyEvent *event) {
  const int key = event->key();
  if ((key != Qt::Key_Up && key != Qt::Key_Down) || event->modifiers() != Qt::NoModifier) return false;
  PmSlot *state = nullptr;
  for (const auto &[slot, w] : m_slots)
    if (w.input == box) state = slotState(slot);
  if (!state || state->notSent().entries().isEmpty()) return false;
  QTextCursor caret = box->textCursor();
  if (caret.movePosition(key == Qt::Key_Up ? QTextCursor::Up : QTextCursor::Down)) return false;
  return HistoryKey(event, state->notSent(), [box](const QString &entry) {
    box->setPlainText(entry);
    box->moveCursor(QTextCursor::End);
  });
}

// Page Up and Page Down select the next and the previous tab, wrapping.
bool ChatPM::pageKey(int key) {
  if (key != Qt::Key_PageUp && key != Qt::Key_PageDown) return false;
  if (m_tabs.count() < 2) return true;
  const int selected = m_tabs.selected();
  selectTab(key == Qt::Key_PageUp ? PmTabs::nextPosition(selected, m_tabs.count())
                                  : PmTabs::previousPosition(selected, m_tabs.count()));
  return true;
}

bool ChatPM::inputKey(QPlainTextEdit *box, QKeyEvent *event) {
  const int key = event->key();
  if (isEnter(key)) {
    // Shift+Enter is the box's own: a line break.
    if (event->modifiers() & Qt::ShiftModifier) return false;
    if (!box->toPlainText().trimmed().isEmpty()) Send();
    return true;
  }
  if (historyKey(box, event)) return true;
  if (key == Qt::Key_Escape) {
    CloseCurrentTab();
    return true;
  }
  if (key == Qt::Key_F1) {
    linkKey();
    return true;
  }
  return pageKey(key);
}

// Files dropped on a conversation's input box go over its link, one at a
// time, while the link can take one; they never become text in the box.
// Other drops (text) are the box's own.
bool ChatPM::fileDrop(int slot, QDropEvent *event) {
  const QMimeData *data = event->mimeData();
  if (!data || !data->hasUrls()) return false;
  QStringList paths;
  for (const QUrl &url : data->urls())
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  if (paths.isEmpty()) return false;
  DirectConnection *l = link(slot);
  if (!l || !l->acceptsDrops()) {
    event->ignore();
    return true;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (event->type() == QEvent::Drop) l->DropFiles(paths);
  return true;
}

bool ChatPM::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress) {
    for (const auto &[slot, w] : m_slots)
      if (watched == w.input) return inputKey(w.input, static_cast<QKeyEvent *>(event));
  }
  if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
    for (const auto &[slot, w] : m_slots)
      if (watched == w.input || watched == w.input->viewport())
        return fileDrop(slot, static_cast<QDropEvent *>(event));
  }
  if (watched == m_headerStrip && event->type() == QEvent::MouseButtonRelease) {
    if (QPlainTextEdit *box = input(selectedSlot())) box->setFocus();
  }
  return QWidget::eventFilter(watched, event);
}

void ChatPM::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    CloseCurrentTab();
    return;
  }
  if (pageKey(event->key())) return;
  QWidget::keyPressEvent(event);
}

void ChatPM::keyReleaseEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
    if (QPlainTextEdit *box = input(selectedSlot())) box->setFocus();
    return;
  }
  QWidget::keyReleaseEvent(event);
}
