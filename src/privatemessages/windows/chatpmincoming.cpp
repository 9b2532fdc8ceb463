// What reaches the private-message window from the server and from the
// conversations' links: lines, attention, typing and link notices.
#include "directconnect/directconnection.h"
#include "directconnect/receivednames.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/themecolor.h"
#include "privatemessages/pmlinetext.h"
#include "privatemessages/pmslot.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/conversationview.h"
#include "rooms/chatline.h"

#include <QApplication>
#include <QFileInfo>
#include <QTabBar>

namespace {

// Sound events.
constexpr int kSoundNewConversation = 4;  // private_message_new
constexpr int kSoundMessage = 5;          // private_message

// Red sits in the low byte of these colour values, so 0xFF is pure red, while blue would be
// 0xFF0000.
constexpr qint64 kRed = 0xFF;

// A theme value as the line builders take it: a system colour as drawn.
qint64 lineColour(qint32 value) {
  return ThemeValue(ThemeColor(value));
}

}  // namespace

// Shared by messages, the away text and presence lines. The 2 handed to AddPMLine is the font
// size; showLinkLine passes its line's own size in that place. Settings are read again for each
// line, so a change applies from the next one, and defaults stand in when there are none.
void ChatPM::line(const QString &partner, const QString &label, const ChatText &text, qint64 nickColour,
                  qint64 textColour, bool bold) {
  const ChatLineSettings settings = m_s.settings ? ChatLineSettings::from(*m_s.settings) : ChatLineSettings{};
  AddPMLine(*this, partner, label, text, nickColour, textColour, bold, 2, settings);
}

void ChatPM::AddChat(const QString &html, const QString &nick) {
  const int slot = slotOf(nick);
  ConversationView *v = view(slot);
  // Without a view for the nick the line is dropped, and chatAdded is not emitted either.
  if (!v) return;
  v->appendLine(html);
  Q_EMIT chatAdded(slot);
}

void ChatPM::play(int soundEvent) {
  if (m_s.playSound) m_s.playSound(soundEvent);
}

void ChatPM::attention() {
  QApplication::alert(this);
  setWindowTitle(withUnreadPrefix(windowTitle()));
}

// The member's away text after whatever arrived, in the member's own view.
void ChatPM::awayLine(const QString &nick) {
  // Having no session counts as not being away.
  if (!m_s.session || !m_s.session->IsAway) return;
  line(nick, myNick() + u':', QStringLiteral("  ") + m_s.session->AwayText, lineColour(scheme().color9), kRed,
       false);
}

// Only a message draws a line here. An offer or a cancel goes to the slot's link, which has to
// exist by now: with no link it is dropped silently, so HandleIncomingPM calls makeSlot before
// delivering to a new tab.
void ChatPM::deliver(int slot, const QString &nick, const IncomingPm &what) {
  switch (what.kind) {
    case IncomingPm::Kind::Message: {
      const ColorScheme s = scheme();
      line(nick, nick + u':', QStringLiteral("  ") + what.text, lineColour(s.color5), lineColour(s.color6),
           false);
      break;
    }
    case IncomingPm::Kind::Offer:
      if (DirectConnection *l = link(slot)) l->ShowOffer(what.peerAddress);
      break;
    case IncomingPm::Kind::Cancel:
      if (DirectConnection *l = link(slot)) l->ResetOffer(what.text);
      break;
  }
}

// incomingPath picks one way from four facts: whether the window shows, whether the nick has a
// tab, whether the tabs are full, and the kind of arrival. Every case returns by itself except
// OpenHidden, which leaves the switch for the code below it. Where something is delivered, the
// away text follows it, so the reply stands under what it answers.
void ChatPM::HandleIncomingPM(const QString &nick, const IncomingPm &what) {
  const int found = m_tabs.find(nick);
  switch (incomingPath(isVisible(), found >= 0, m_tabs.full(), what.kind)) {
    case IncomingPath::Drop:
      return;
    case IncomingPath::Refuse:
      if (m_s.errorLog) m_s.errorLog->ShowErrorLog(RefusedConversationText(nick, what));
      return;
    case IncomingPath::MarkExisting: {
      const int slot = m_tabs.at(found).slot;
      MarkUnread(found);
      deliver(slot, nick, what);
      awayLine(nick);
      return;
    }
    case IncomingPath::AddTab: {
      // A position is the tab's place in the strip, while a slot is the key to its view, link and
      // state. The two can differ, so the slot is looked up from the position rather than assumed
      // equal.
      const int position = m_tabs.add(nick, TabIcon::kUnread);
      const int slot = m_tabs.at(position).slot;
      makeSlot(slot, nick);
      insertStripTab(position);
      play(kSoundNewConversation);
      deliver(slot, nick, what);
      updateCaption();
      awayLine(nick);
      if (isMinimized() || QApplication::activeWindow() != this) attention();
      return;
    }
    case IncomingPath::OpenHidden:
      break;
  }
  // The window is hidden: the conversation opens it, as its first tab when
  // it is fresh.
  int position = found;
  // takePlaceholder gives back a slot, which findSlot turns into a position. A tab that was found
  // skips both branches and keeps its place.
  if (position < 0 && m_tabs.hasPlaceholder()) {
    position = m_tabs.findSlot(m_tabs.takePlaceholder(nick, TabIcon::kCurrent));
    showTab(position);
  } else if (position < 0) {
    position = m_tabs.add(nick, TabIcon::kCurrent);
    insertStripTab(position);
  }
  const int slot = m_tabs.at(position).slot;
  makeSlot(slot, nick);
  // Selecting can change the image of more than one tab, so each position it reports is redrawn.
  for (int changed : m_tabs.select(position)) showTabImage(changed);
  play(kSoundNewConversation);
  deliver(slot, nick, what);
  // With no mainVisible callback the main window is taken as visible, and this one opens normally.
  if (!m_s.mainVisible || m_s.mainVisible()) {
    show();
    PMResize();
  } else {
    // The member is away from the screen with the program in the tray.
    showMinimized();
    QApplication::alert(this);
  }
  TabSwitch();
  // A window that opens by itself offers the link in the other words.
  drawLink(IdleWording::Share);
  awayLine(nick);
  updateCaption();
}

// unreadMark decides from whether the tab is selected, the window minimized and the window active.
// Its four answers are applied independently, so a tab may, for instance, sound without changing
// its image. A position out of range does nothing.
void ChatPM::MarkUnread(int position) {
  if (position < 0 || position >= m_tabs.count()) return;
  const UnreadMark mark =
      unreadMark(position == m_tabs.selected(), isMinimized(), QApplication::activeWindow() == this);
  if (mark.flash) QApplication::alert(this);
  if (mark.prefix) setWindowTitle(withUnreadPrefix(windowTitle()));
  if (mark.unreadImage) {
    m_tabs.setImage(position, TabIcon::kUnread);
    showTabImage(position);
  }
  if (mark.sound) play(kSoundMessage);
}

void ChatPM::ShowPeerTyping(const QString &nick, const QString &statusText) {
  if (!isVisible()) return;
  // A nick has one tab at most: the window opens a second for nobody.
  const int position = m_tabs.find(nick);
  if (position < 0) return;
  const PmTabs::Tab &t = m_tabs.at(position);
  // The image depends on the one already there as well as on the selection, and is redrawn only if
  // it differs. The status text is stored either way.
  const int image = peerTypingImage(position == m_tabs.selected(), t.image);
  if (image != t.image) {
    m_tabs.setImage(position, image);
    showTabImage(position);
  }
  if (PmSlot *s = slotState(t.slot)) s->setPeerTyping(statusText);
}

// Offers, resets and failures pass through HandleIncomingPM and so follow its rules for tabs. An
// abort or an acceptance goes straight to the nick's link and is ignored when there is none. An
// empty result means the notice was handled or needed nothing.
StepResult ChatPM::HandleLinkNotice(const NoticeRoute &route) {
  using A = NoticeRoute::Action;
  switch (route.action) {
    case A::None:
      break;
    case A::Offer:
      HandleIncomingPM(route.nick, {IncomingPm::Kind::Offer, {}, route.offerAddress});
      break;
    case A::Reset:
      HandleIncomingPM(route.nick, {IncomingPm::Kind::Cancel, route.notice, {}});
      break;
    case A::Failed:
      // Only a conversation already open hears of the partner's failure.
      if (m_tabs.find(route.nick) < 0) break;
      // Checked after the tab lookup, so a missing reason is reported only when the partner has a
      // conversation open.
      if (route.reasonMissing) return Failure::missingField(3);
      HandleIncomingPM(route.nick, {IncomingPm::Kind::Cancel, route.notice, {}});
      break;
    case A::PeerAbort:
      if (DirectConnection *l = link(slotOf(route.nick)); l && l->closeMenuVisible()) l->OnPeerAbort();
      break;
    case A::PeerAccepting:
      if (DirectConnection *l = link(slotOf(route.nick))) l->ShowPeerAccepting(route.senderAddress);
      break;
  }
  return std::nullopt;
}

void ChatPM::BuddyPresenceLine(const QString &nick, bool online) {
  const QString state = online ? QStringLiteral("is now (<font color='#008000'><b>Online</b></font>)..")
                               : QStringLiteral("is now (<font color='#A60000'><b>Offline</b></font>)..");
  line(nick, nick, state, kRed, kRed, false);
}

void ChatPM::showLinkLine(int slot, const PmLine &l) {
  PmSlot *state = slotState(slot);
  if (!state) return;
  // 0 means the line has no file; otherwise the number becomes part of the picture's address and
  // is passed on to the line's text.
  const int arrival = l.filePath.isEmpty() ? 0 : m_written.record(l.filePath);
  // This has to come before AddPMLine. expectPicture notes the count of lines appended so far as
  // the number of the line about to be added: after 10 lines, numbered 0 to 9, it notes 10. Called
  // afterwards it would note 11, and linesRemoved would keep the picture after its line had gone.
  if (arrival > 0 && isPictureExtension(extensionOf(QFileInfo(l.filePath).fileName())))
    if (ConversationView *v = view(slot))
      v->expectPicture(ChatText::pictureAddress(l.filePath, arrival), l.kept);
  const ColorScheme s = scheme();
  // Red stays for any label that is neither the member's own nick nor the partner's.
  qint64 labelColour = kRed;
  if (l.labelColor == LabelColor::OwnNick) labelColour = lineColour(s.color9);
  if (l.labelColor == LabelColor::OtherNick) labelColour = lineColour(s.color5);
  const ChatLineSettings settings = m_s.settings ? ChatLineSettings::from(*m_s.settings) : ChatLineSettings{};
  AddPMLine(*this, state->partner(), l.label, pmLineText(l, arrival), labelColour, l.textColor, l.bold,
            l.fontSize, settings);
}

void ChatPM::showLinkBox(const LinkBox &b) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  if (b.icon == LinkBox::Icon::Critical) icon = QMessageBox::Critical;
  if (b.icon == LinkBox::Icon::Information) icon = QMessageBox::Information;
  if (b.icon == LinkBox::Icon::Exclamation) icon = QMessageBox::Warning;
  QMessageBox *shown = box(icon, b.title, b.text);
  if (b.configPage != 0 && m_s.showSettingsPage) {
    // The page is copied because the box closes after this call has returned, when the reference b
    // may no longer be valid.
    const int page = b.configPage;
    WhenBoxCloses(shown, this, [this, page](QMessageBox::StandardButton) { m_s.showSettingsPage(page); });
  }
}

QMessageBox *ChatPM::box(QMessageBox::Icon icon, const QString &title, const QString &text,
                         QMessageBox::StandardButtons buttons) {
  QMessageBox *b =
      OpenBox(icon, title.isEmpty() ? QStringLiteral("Tavemo Chat Service") : title, text, buttons, this);
  // Set before the signal, so a listener to boxOpened already finds the new box here. Only the
  // latest box is remembered.
  m_lastBox = b;
  Q_EMIT boxOpened(b);
  return b;
}
