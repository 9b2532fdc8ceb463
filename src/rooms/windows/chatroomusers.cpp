// The room window's user lists: the member menu (mainy2) with its
// moderation items, their prompts, and ignoring.

#include "connection/outpoker.h"
#include "connection/outrooms.h"
#include "foundation/chatsettings.h"
#include "foundation/session.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/skin.h"
#include "mainwindow/windows/servicewidgets.h"
#include "rooms/roomhooks.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/roomusersmodel.h"

#include <QAction>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeView>

namespace {

// Sound of the member menu's own notices (channel_chanhost).
constexpr int kMenuSound = 3;

}  // namespace

// Builds the menu once from UserMenuItems(). The rights are applied last because
// ApplyModeratorRights() looks its items up by name and needs them in place.
void ChatRoom::buildUserMenu() {
  m_userMenu = new QMenu(this);
  m_userMenu->setObjectName(QStringLiteral("mainy2"));
  for (const UserMenuItem &item : UserMenuItems()) {
    if (item.separatorBefore) m_userMenu->addSeparator();
    QAction *action = m_userMenu->addAction(QString::fromLatin1(item.caption));
    action->setObjectName(QLatin1String(item.name));
    // Copied so that the connection holds the action itself and not a reference to the loop's
    // item.
    const UserAction what = item.action;
    connect(action, &QAction::triggered, this, [this, what] { onUserAction(what); });
  }
  ApplyModeratorRights();
}

// Searches the menu's own actions only, which is enough because the menu is flat. Callers use the
// result unchecked, so each name they ask for must be in UserMenuItems().
QAction *ChatRoom::userMenuItem(const QString &name) const {
  for (QAction *action : m_userMenu->actions())
    if (action->objectName() == name) return action;
  return nullptr;
}

// Reads the rights afresh on each call, so it has to run again after they change. Without a
// session all three rights count as false. Which of the four items each right opens is decided in
// VisibleModeratorItems().
void ChatRoom::ApplyModeratorRights() {
  const Session *s = m_s.session;
  const ModeratorItems shown = VisibleModeratorItems(s && s->CanBan, s && s->CanSuspend, s && s->CanChanBan);
  userMenuItem(QStringLiteral("suspendacc"))->setVisible(shown.suspend);
  userMenuItem(QStringLiteral("chanban"))->setVisible(shown.chanBan);
  userMenuItem(QStringLiteral("mban"))->setVisible(shown.ban);
  userMenuItem(QStringLiteral("subnetban"))->setVisible(shown.subnetBan);
}

// Called by eventFilter() for a list and for its viewport. True stops the event, false lets it go
// on to its widget.
bool ChatRoom::onUserListEvent(QTreeView *list, QEvent *event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto *mouse = static_cast<QMouseEvent *>(event);
    // The cast is unchecked: each list that reaches this method must have a RoomUsersModel set
    // directly, with no proxy between.
    const auto *rows = static_cast<const RoomUsersModel *>(list->model());
    if (mouse->button() != Qt::RightButton || rows->rowCount() == 0) return false;
    // Goes through the global position because the event's local one is relative to either the
    // list or the viewport.
    QModelIndex row = list->indexAt(list->viewport()->mapFromGlobal(mouse->globalPosition().toPoint()));
    // A click on the empty space below the rows falls back to the current row. With three rows and
    // the second one current, the menu opens for the second member.
    if (!row.isValid()) row = list->currentIndex();
    const QString nick = row.isValid() ? rows->nick(row.row()) : QString();
    if (nick.isEmpty()) return false;
    // Makes the clicked row current, so the list marks the member the menu is about.
    list->setCurrentIndex(row.siblingAtColumn(0));
    PopupUserMenu(nick, mouse->globalPosition().toPoint());
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
      LeaveRoom();
      return true;
    }
    // A character typed on the list goes to the room's input line (the
    // key itself is not copied into it).
    if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
      if (QLineEdit *line = input(list->property("roomIndex").toInt())) line->setFocus();
      return true;
    }
  }
  return false;
}

// Prepares the shared menu for one member and then shows it. The nick is stored before the popup
// because onUserAction() takes its member from m_userMenuNick.
void ChatRoom::PopupUserMenu(const QString &nick, const QPoint &globalPos) {
  const RoomHooks *hooks = m_s.hooks;
  // Without the isBuddy hook the item stays enabled.
  userMenuItem(QStringLiteral("addbuddy"))->setEnabled(!(hooks && hooks->isBuddy && hooks->isBuddy(nick)));
  const QString table = hooks && hooks->openTableName ? hooks->openTableName() : QString();
  QAction *game = userMenuItem(QStringLiteral("mnu_gameinvite"));
  game->setEnabled(!table.isEmpty());
  // The table's name travels on the action and is read back when the item is chosen, so the
  // invitation names the table open at popup time. An old name may remain when no table is open,
  // but the item is then disabled.
  if (!table.isEmpty()) game->setData(table);
  // Case is ignored: an entry "Bob" also marks "bob" as ignored.
  const bool ignored = m_s.settings && m_s.settings->IgnoreList.contains(nick, Qt::CaseInsensitive);
  // Only these captions depend on the member or on his ignored state. The others keep the text
  // from buildUserMenu().
  for (const UserMenuItem &item : UserMenuItems()) {
    switch (item.action) {
      case UserAction::Kick:
      case UserAction::Suspend:
      case UserAction::ChanBan:
      case UserAction::Ban:
      case UserAction::SubnetBan:
      case UserAction::Ignore:
        userMenuItem(QLatin1String(item.name))
            ->setText(servicewidgets::caption(UserMenuCaption(item.action, nick, ignored)));
        break;
      default:
        break;
    }
  }
  m_userMenuNick = nick;
  m_userMenu->popup(globalPos);
}

void ChatRoom::onUserAction(UserAction action) {
  // A copy, since the boxes below answer later, and m_userMenuNick may name another member by
  // then.
  const QString nick = m_userMenuNick;
  if (nick.isEmpty()) return;
  const RoomHooks *hooks = m_s.hooks;
  const ColorScheme colours = Skin::schemeOf(m_s.settings);
  switch (action) {
    case UserAction::Profile:
      if (CheckWireText(QStringLiteral("Nick"), nick, this)) send(out::ProfileGet(nick));
      return;
    case UserAction::PrivateMessage:
      if (hooks && hooks->openPrivate) hooks->openPrivate(nick);
      return;
    case UserAction::AddBuddy:
      // Asked again although the popup disabled the item for a buddy, as the member may have been
      // added while the menu was open.
      if ((hooks && hooks->isBuddy && hooks->isBuddy(nick)) ||
          !CheckWireText(QStringLiteral("Nick"), nick, this))
        return;
      play(kMenuSound);
      AddLine(usernotice::BuddyAdded(selectedRoom(), nick, colours));
      send(out::BuddyAdd(nick));
      return;
    case UserAction::GameInvite: {
      const QString myNick = m_s.session ? m_s.session->MyNick : QString();
      // Without a session myNick is empty and can't match, because an empty nick has already
      // returned above.
      if (nick.compare(myNick, Qt::CaseInsensitive) == 0) {
        m_box = OpenBox(QMessageBox::Information, QStringLiteral("Error: Lazyness.."),
                        QStringLiteral("You cannot invite yourself.."), QMessageBox::Ok, this);
        return;
      }
      const QString table = userMenuItem(QStringLiteral("mnu_gameinvite"))->data().toString();
      if (!CheckWireText(QStringLiteral("Nick"), nick, this)) return;
      send(out::TableInvite(nick, table));
      play(kMenuSound);
      AddLine(usernotice::GameInvited(selectedRoom(), nick, table, colours));
      return;
    }
    case UserAction::Info:
    case UserAction::Referrals:
      // These actions go out as room text through SayCommand(), like the menu commands of the
      // view.
      SayCommand(NickCommand(action, nick));
      return;
    case UserAction::Kick:
    case UserAction::ChanBan:
    case UserAction::Ban:
    case UserAction::SubnetBan:
      askReason(action, nick);
      return;
    case UserAction::Suspend:
      m_box = OpenBox(QMessageBox::NoIcon, SuspendTitle(nick), SuspendQuestion(nick),
                      QMessageBox::Yes | QMessageBox::No, this);
      // The box doesn't block. The command is built and said only when it closes with Yes, for the
      // nick captured here.
      WhenBoxCloses(m_box, this, [this, nick](QMessageBox::StandardButton pressed) {
        if (pressed == QMessageBox::Yes) SayCommand(NickCommand(UserAction::Suspend, nick));
      });
      return;
    case UserAction::Ignore:
      ToggleIgnore(nick);
      return;
  }
}

// Shared by the four moderation actions that want a reason. An action without a prompt ends here.
// The command is sent only when the prompt is accepted and ReasonCommand() makes one from the
// answer.
void ChatRoom::askReason(UserAction action, const QString &nick) {
  const std::optional<ReasonPrompt> prompt = ReasonPromptFor(action, nick);
  if (!prompt) return;
  // The prompt names a member: his nick is text, never markup.
  QInputDialog *box = NewPrompt(prompt->title, prompt->prompt, this);
  box->setObjectName(QStringLiteral("reasonBox"));
  box->setTextValue(prompt->defaultAnswer);
  connect(box, &QInputDialog::textValueSelected, this, [this, action, nick](const QString &answer) {
    if (const std::optional<QString> command = ReasonCommand(action, nick, answer)) SayCommand(*command);
  });
  // Kept so that pendingPrompt() can hand out the box while it waits for its answer.
  m_prompt = box;
  box->open();
}

QInputDialog *ChatRoom::pendingPrompt() const {
  return m_prompt;
}

// Adds the nick to the ignore list or takes it off, then tells the room which happened. The text
// check comes before the change, so a refused nick leaves both list and file alone.
void ChatRoom::ToggleIgnore(const QString &nick) {
  ChatSettings *settings = m_s.settings;
  if (!settings) return;
  const ColorScheme colours = Skin::schemeOf(settings);
  const QString room = selectedRoom();
  if (!CheckWireText(QStringLiteral("Ignore list"), nick, this)) return;
  // Changes the settings' list in place. True means the nick was added, false that it was removed.
  const bool added = ToggleIgnoreEntry(settings->IgnoreList, nick);
  // The list holds for this run either way; the member learns when the
  // file did not take it (the settings have logged why).
  const bool saved = settings->WriteIgnoreFile();
  // Runs after the list has changed and whether or not the file was written, because the change
  // already counts for this run.
  if (m_s.hooks && m_s.hooks->ignoreListChanged) m_s.hooks->ignoreListChanged();
  if (!added) {
    AddLine(saved ? usernotice::Unignored(room, nick, colours)
                  : usernotice::IgnoreNotSaved(room, nick, false, colours));
    play(kMenuSound);
  } else {
    play(kMenuSound);
    AddLine(saved ? usernotice::Ignored(room, nick, colours)
                  : usernotice::IgnoreNotSaved(room, nick, true, colours));
  }
}
