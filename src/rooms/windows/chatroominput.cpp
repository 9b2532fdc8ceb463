// The room window's input: the Send operation and its commands, the keys
// of the input lines, the view menu and the links of the views.

#include "connection/outrooms.h"
#include "foundation/session.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/openlink.h"
#include "foundation/windows/skin.h"
#include "mainwindow/windows/servicewidgets.h"
#include "rooms/inputhistory.h"
#include "rooms/joinrequests.h"
#include "rooms/roomcommands.h"
#include "rooms/roomhooks.h"
#include "rooms/roomlines.h"
#include "rooms/viewlink.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatview.h"
#include "rooms/windows/clearpages.h"
#include "rooms/windows/historykeys.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTreeView>

void ChatRoom::DoHistory(const QString &text) {
  if (m_s.history) m_s.history->DoHistory(text);
}

// Passes on the tab's index, which names the room's page and line. sendFrom() turns it back into a
// position itself.
void ChatRoom::Send() {
  if (const RoomTab *tab = m_tabs.selectedTab()) sendFrom(tab->index);
}

// Works in three stages: find the tab and its line, refuse what can't go out now, then act on the
// command. A branch that refuses the text through CheckWireText returns before done(), so the line
// keeps it for correction. Branches that act call done() first and send afterwards.
void ChatRoom::sendFrom(int roomIndex) {
  // The index identifies a room's tab, the position is where that tab stands in the strip. A tab
  // that is gone has no position, and its line is ignored.
  const std::optional<int> position = m_tabs.positionOf(roomIndex);
  if (!position) return;
  const RoomTab *tab = &m_tabs.at(*position);
  if (!tab->isRoom()) return;
  const QString room = tab->caption;
  QLineEdit *line = input(roomIndex);
  // A disabled line sends nothing, even when the call comes from Send() and not from a key.
  if (!line || !line->isEnabled()) return;
  // The line is read once; what it asked for is done at most once.
  const QString typed = line->text();
  const RoomInput command = ClassifyRoomInput(typed);
  const RoomHooks *hooks = m_s.hooks;
  // The line leaves the input before anything goes out, so a second Enter
  // finds it empty.
  auto done = [&] {
    // The text was copied into typed beforehand, so clearing the line first loses nothing for the
    // history. Only commands marked with history are kept.
    line->clear();
    if (command.history) DoHistory(typed);
  };
  // Nothing goes into a link that is down or to a room the member is not
  // in: the line is refused with a line in the room that shows it, and Up
  // brings it back.
  const bool linkDown = m_s.session && !m_s.session->LoggedIn;
  // Text and invitations need the member in this room. A join only needs the link: from a room
  // that is not On, a join passes while the link is up and is refused while it is down. The other
  // commands are never stopped here. Without a session linkDown is false, so a refusal then gives
  // NotInRoom as its reason.
  const bool needsRoom = command.kind == RoomCommandKind::Text || command.kind == RoomCommandKind::Invite;
  if (tab->state != RoomState::On && (needsRoom || (linkDown && command.kind == RoomCommandKind::Join))) {
    // Cleared directly and not through done(), because refused text goes to refuse() instead of
    // DoHistory(). Without a history NotSentWords() supplies the notice text alone.
    line->clear();
    const NotSentWhy why = linkDown ? NotSentWhy::LinkDown : NotSentWhy::NotInRoom;
    AddLine(
        roomnotice::NotSent(room, m_s.history ? m_s.history->refuse(typed, why) : NotSentWords(typed, why)));
    return;
  }

  switch (command.kind) {
    case RoomCommandKind::Join:
      // A room the member is already in is not asked for again: alreadyIn() gets its tab position,
      // and no packet is sent from here.
      if (const std::optional<int> at = m_tabs.find(command.argument);
          at && m_tabs.IsInRoom(command.argument)) {
        alreadyIn(command.argument, *at, RoomDirectory::JoinAsk::RoomLink);
        return;
      }
      if (!CheckWireText(QStringLiteral("channel name"), command.argument, this)) return;
      done();
      // The request is noted before the packet goes out, so the record already stands when an
      // answer arrives.
      if (m_s.joins) m_s.joins->asked(command.argument, this);
      send(out::RoomJoin(command.argument));
      return;
    case RoomCommandKind::Invite:
      if (!CheckWireText(QStringLiteral("nick"), command.argument, this)) return;
      done();
      // The invitation names the room this line belongs to, which need not be the selected tab.
      // The argument is the nick.
      send(out::RoomInvite(command.argument, room));
      AddLine(roomnotice::Invited(room, command.argument));
      return;
    case RoomCommandKind::Weather: {
      // An argument that yields no code stops here, with the line untouched and no request made.
      const std::optional<QString> code = WeatherCode(command.argument);
      if (!code) return;
      done();
      if (hooks && hooks->requestWeather) hooks->requestWeather(room, *code, roomIndex);
      return;
    }
    case RoomCommandKind::Radio:
      done();
      if (hooks && hooks->requestRadioInfo) hooks->requestRadioInfo(room, roomIndex);
      return;
    // These kinds differ only in the value handed to showWindow, which picks the window by it. A
    // new window command can join this list without code of its own.
    case RoomCommandKind::EditProfile:
    case RoomCommandKind::News:
    case RoomCommandKind::Config:
    case RoomCommandKind::FindChannel:
    case RoomCommandKind::Format:
    case RoomCommandKind::About:
      done();
      if (hooks && hooks->showWindow) hooks->showWindow(command.kind);
      return;
    case RoomCommandKind::Clear:
      done();
      // The lookup adds no entry for a missing page, and a page may still be without a view. The
      // line has been cleared in either case.
      if (const auto page = m_pages.constFind(roomIndex); page != m_pages.cend() && page->view)
        ClearChatBrowser(*page->view, Skin::schemeOf(m_s.settings));
      return;
    case RoomCommandKind::Exit:
      if (hooks && hooks->exitApplication) hooks->exitApplication();
      return;
    case RoomCommandKind::Leave:
      // leaveTab() takes the position, not the index. The one found at the top still holds,
      // because nothing on this path has changed the tabs. Neither the line nor the history is
      // touched.
      leaveTab(*position);
      return;
    case RoomCommandKind::Blank:
      return;
    case RoomCommandKind::Text:
      if (!CheckWireText(QStringLiteral("message"), typed, this)) return;
      done();
      // The whole line goes out as typed, not command.argument, and the same text is what
      // CheckWireText saw.
      send(out::RoomSay(room, typed));
      return;
  }
}

// Returns true once the code is handed to send(). The line gets the focus and its cursor at the
// end even when the result is false, and its unsent text stays as it was.
bool ChatRoom::SendSmiley(int roomIndex, const QString &room, const QString &code) {
  if (QLineEdit *line = input(roomIndex)) {
    line->end(false);
    line->setFocus();
  }
  // A room whose tab has gone is no room to talk to.
  if (!m_tabs.find(room)) return false;
  send(out::RoomSay(room, code));
  return true;
}

// Adds the code after the existing text, wherever the cursor stood, with no space between: "hi"
// and ":)" become "hi:)". Nothing is sent. False means the room has no input line.
bool ChatRoom::InsertSmiley(int roomIndex, const QString &code) {
  QLineEdit *line = input(roomIndex);
  if (!line) return false;
  line->setText(line->text() + code);
  line->end(false);
  line->setFocus();
  return true;
}

// Says a command as ordinary room text, for the view menu, the vote prompt and the member menu.
// The selected tab is read at the moment of the call, which for a prompt is when it is answered.
// Tabs that are not rooms are left alone.
void ChatRoom::SayCommand(const QString &command) {
  const RoomTab *tab = m_tabs.selectedTab();
  if (!tab || !tab->isRoom()) return;
  if (!CheckWireText(QStringLiteral("command"), command, this)) return;
  send(out::RoomSay(tab->caption, command));
}

// Sets consumed only for the keys it handles, so the caller must start it at false. The event
// filter returns that value, and a key left unconsumed reaches the line for normal editing.
void ChatRoom::onInputKey(int roomIndex, QKeyEvent *event, bool &consumed) {
  QLineEdit *line = input(roomIndex);
  if (!line) return;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      consumed = true;
      // Uses the index of the line that got the key, so Enter acts for its own room whatever tab
      // is selected.
      sendFrom(roomIndex);
      return;
    case Qt::Key_Up:
    case Qt::Key_Down:
      consumed = true;
      // Up and Down are consumed even without a history, so the line never gets them. The beep is
      // then the only response.
      if (!m_s.history) {
        QApplication::beep();
        return;
      }
      HistoryKey(event, *m_s.history, [line](const QString &entry) {
        line->setText(entry);
        line->end(false);
      });
      return;
    default:
      return;
  }
}

void ChatRoom::keyPressEvent(QKeyEvent *event) {
  // Esc reaches the window from the input line and the user list as well.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    LeaveRoom();
    return;
  }
  QWidget::keyPressEvent(event);
}

// One filter serves the user lists, the input lines, the tab strip and the status bar. The list
// check comes first because lists and input lines both carry the roomIndex property, and only the
// cast to the widget type tells them apart.
bool ChatRoom::eventFilter(QObject *watched, QEvent *event) {
  // Mouse events of a tree view arrive at its viewport, which lacks the property, so its parent is
  // tried. A null parent simply fails the cast below.
  QObject *listOf = watched->property("roomIndex").isValid() ? watched : watched->parent();
  if (auto *list = qobject_cast<QTreeView *>(listOf); list && list->property("roomIndex").isValid())
    return onUserListEvent(list, event) || QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    if (auto *line = qobject_cast<QLineEdit *>(watched); line && line->property("roomIndex").isValid()) {
      bool consumed = false;
      onInputKey(line->property("roomIndex").toInt(), static_cast<QKeyEvent *>(event), consumed);
      return consumed;
    }
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (watched == m_strip && mouse->button() == Qt::RightButton) {
      popupViewMenu(mouse->globalPosition().toPoint(), false);
      return true;
    }
    // A click may land on a widget inside the status bar, hence the test of the parent as well.
    if ((watched == m_status || watched->parent() == m_status) && mouse->button() == Qt::LeftButton) {
      // As the last popup left it.
      m_viewMenu->popup(mouse->globalPosition().toPoint());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- the view menu ---

void ChatRoom::buildViewMenu() {
  // Set before the loop, since menuItem() below searches from this menu.
  m_viewMenu = new QMenu(QStringLiteral("Menu Right Click"), this);
  m_viewMenu->setObjectName(QStringLiteral("smile"));
  QList<QMenu *> open{m_viewMenu};
  for (const RoomMenuItem &item : RoomViewMenu()) {
    QMenu *menu = open.last();
    switch (item.kind) {
      case RoomMenuItem::Kind::Separator:
        menu->addSeparator()->setObjectName(QLatin1String(item.name));
        break;
      case RoomMenuItem::Kind::Submenu: {
        QMenu *sub = menu->addMenu(QString::fromLatin1(item.caption));
        sub->setObjectName(QLatin1String(item.name));
        // The submenu's own action gets the name too, because menuItem() looks for actions and not
        // for menus.
        sub->menuAction()->setObjectName(QLatin1String(item.name));
        open.append(sub);
        break;
      }
      case RoomMenuItem::Kind::SubmenuEnd:
        // The main menu is never taken off, so open.last() stays valid even after a surplus
        // SubmenuEnd.
        if (open.size() > 1) open.removeLast();
        break;
      case RoomMenuItem::Kind::Action: {
        QAction *action = menu->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QLatin1String(item.name));
        // Items with a command are connected here, by value, as the loop's item does not outlive
        // its turn. Those with special behaviour are connected by name after the loop.
        if (item.command) {
          const QString command = QString::fromLatin1(item.command);
          connect(action, &QAction::triggered, this, [this, command] { SayCommand(command); });
        }
        break;
      }
    }
  }
  connect(menuItem(QStringLiteral("closewin")), &QAction::triggered, this, &ChatRoom::LeaveRoom);
  connect(menuItem(QStringLiteral("copy")), &QAction::triggered, this, [this] {
    if (const RoomPage *page = selectedPage(); page && page->view) page->view->copySelection();
  });
  // The name must exist in RoomViewMenu(): menuItem() gives null for an unknown one, and the
  // result is used unchecked here and in popupViewMenu().
  QAction *config = menuItem(QStringLiteral("mnutavemoconfig"));
  config->setCheckable(true);
  // Qt has already flipped the check mark when triggered arrives. It is set again from
  // configVisible, so the mark follows the window and not the click.
  connect(config, &QAction::triggered, this, [this, config] {
    if (m_s.hooks && m_s.hooks->toggleConfig) m_s.hooks->toggleConfig();
    config->setChecked(m_s.hooks && m_s.hooks->configVisible && m_s.hooks->configVisible());
  });
  connect(menuItem(QStringLiteral("voter")), &QAction::triggered, this, &ChatRoom::askVote);
  connect(menuItem(QStringLiteral("z45353")), &QAction::triggered, this, &ChatRoom::ClearView);
}

// findChildren searches all levels, so items inside submenus are found too.
QAction *ChatRoom::menuItem(const QString &name) const {
  for (QAction *action : m_viewMenu->findChildren<QAction *>(name))
    if (action->objectName() == name) return action;
  return nullptr;
}

// Brings the menu up to date before showing it: the config mark, the copy item together with
// "sdfsdf434", and the leave caption with the selected room. A popup that bypasses this method
// shows what the last call left.
void ChatRoom::popupViewMenu(const QPoint &globalPos, bool withCopy) {
  menuItem(QStringLiteral("mnutavemoconfig"))
      ->setChecked(m_s.hooks && m_s.hooks->configVisible && m_s.hooks->configVisible());
  menuItem(QStringLiteral("copy"))->setVisible(withCopy);
  menuItem(QStringLiteral("sdfsdf434"))->setVisible(withCopy);
  menuItem(QStringLiteral("closewin"))
      ->setText(servicewidgets::caption(QStringLiteral("[X] Leave: ") + selectedRoom()));
  m_viewMenu->popup(globalPos);
}

// open() returns at once and the answer comes later through textValueSelected, which a cancelled
// box doesn't emit. An answer that VoteCommand() turns down sends nothing.
void ChatRoom::askVote() {
  QInputDialog *box = NewPrompt(QString::fromLatin1(kVoteTitle), QString::fromLatin1(kVotePrompt), this);
  box->setObjectName(QStringLiteral("voteBox"));
  box->setTextValue(QString::fromLatin1(kVoteDefault));
  connect(box, &QInputDialog::textValueSelected, this, [this](const QString &answer) {
    if (const std::optional<QString> command = VoteCommand(answer)) SayCommand(*command);
  });
  box->open();
}

// --- links ---

void ChatRoom::onViewLink(const ViewLink &link) {
  switch (RoomLinkAction(link)) {
    case LinkAction::PlayRadio:
      if (m_s.hooks && m_s.hooks->playStream) m_s.hooks->playStream(link.target);
      return;
    case LinkAction::JoinRoom: {
      const QString room = JoinRoomName(link.target);
      // A link that names no room asks for nothing.
      if (room.isEmpty()) return;
      JoinRoom(room, RoomDirectory::JoinAsk::RoomLink);
      return;
    }
    case LinkAction::OpenOutside:
      OpenLinkOutside(QUrl(link.target), this);
      return;
    case LinkAction::OpenFile:
    case LinkAction::Nothing:
      return;
  }
}
