// The main window's buddy tree: a view of the buddy model, its popups and
// what their items do, and the tooltip that follows the pointer.
#include "connection/outpoker.h"
#include "connection/outrooms.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/eventsounds.h"
#include "foundation/session.h"
#include "foundation/twips.h"
#include "foundation/utilities.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/themecolor.h"
#include "mainwindow/windows/chatbuddy.h"
#include "mainwindow/windows/chatbuddylisttooltip.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/mainmenus.h"
#include "mainwindow/windows/maintoolbar.h"

#include <QAction>
#include <QCursor>
#include <QInputDialog>
#include <QMenu>
#include <QTreeWidget>

namespace {

// What a tree item stands for: the model's id of its group or buddy.
constexpr int kIdRole = Qt::UserRole;
// Set to true on group items only. A buddy item leaves it unset, and an unset role reads as false,
// which is how buddyOf and groupOf tell the two kinds apart.
constexpr int kGroupRole = Qt::UserRole + 1;

// The tooltip's offset from the pointer, in twips.
constexpr int kTipRight = 300;
constexpr int kTipDown = 600;

}  // namespace

// Needs m_tree to exist already. From here on the rows are changed by the model's signals, and the
// member's own opening and closing of groups goes back to the model.
void ChatMain::buildBuddyTree() {
  m_tree->setIconSize(QSize(16, 16));
  m_tree->setIndentation(14);
  m_tree->setUniformRowHeights(true);
  // Without mouse tracking Qt reports moves only while a button is held, so the tooltip could not
  // follow the pointer. The filter sits on the viewport because that is the widget that receives
  // an item view's mouse events.
  m_tree->viewport()->setMouseTracking(true);
  m_tree->viewport()->installEventFilter(this);

  // Clearing the tree deletes its items, so m_items has to be emptied with it or it would keep
  // pointers to deleted rows.
  connect(&m_buddies, &BuddyModel::liveCleared, this, [this] {
    m_tree->clear();
    m_items.clear();
    hideBuddyTooltip();
  });
  connect(&m_buddies, &BuddyModel::groupAdded, this, &ChatMain::onGroupAdded);
  connect(&m_buddies, &BuddyModel::groupChanged, this, &ChatMain::onGroupChanged);
  connect(&m_buddies, &BuddyModel::buddyAdded, this, &ChatMain::onBuddyAdded);
  connect(&m_buddies, &BuddyModel::buddyChanged, this, &ChatMain::onBuddyChanged);
  connect(&m_buddies, &BuddyModel::buddyRemoved, this, &ChatMain::onBuddyRemoved);
  connect(&m_buddies, &BuddyModel::presenceNotice, this, &ChatMain::onPresenceNotice);

  // Runs for a click and also for setExpanded called from this class, since Qt emits the same
  // signals for both. A row that is not a group is ignored.
  auto expanded = [this](QTreeWidgetItem *item, bool on) {
    if (const BuddyModel::Group *g = groupOf(item)) m_buddies.SetGroupExpanded(g->id, on);
  };
  connect(m_tree, &QTreeWidget::itemExpanded, this,
          [expanded](QTreeWidgetItem *item) { expanded(item, true); });
  connect(m_tree, &QTreeWidget::itemCollapsed, this,
          [expanded](QTreeWidgetItem *item) { expanded(item, false); });
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { onTreeDoubleClick(); });

  // The refresh runs from the window's creation to the end of the run.
  connect(&m_buddyRefresh, &QTimer::timeout, &m_buddies, &BuddyModel::Refresh);
  m_buddyRefresh.start(Clock::interval(8000));
}

// Needs the menu items to exist. The handlers read the selection when an item is triggered, not
// when the menu opens, so with no buddy selected by then nothing is sent or emitted.
void ChatMain::connectBuddyMenus() {
  connect(item(QStringLiteral("viewprofile")), &QAction::triggered, this, [this] {
    const QString nick = selectedNick();
    if (!nick.isEmpty()) send(out::ProfileGet(nick));
  });
  connect(item(QStringLiteral("sendmsg")), &QAction::triggered, this, [this] {
    const QString nick = selectedNick();
    if (!nick.isEmpty()) Q_EMIT privateMessageRequested(nick);
  });
  connect(item(QStringLiteral("locateuser")), &QAction::triggered, this, [this] {
    const QString nick = selectedNick();
    if (!nick.isEmpty()) send(out::UserLocate(nick));
  });
  connect(item(QStringLiteral("mnu_gameinvite")), &QAction::triggered, this, &ChatMain::onGameInvite);
  connect(item(QStringLiteral("inviteuser")), &QAction::triggered, this, [this] {
    const QString nick = selectedNick();
    if (!nick.isEmpty()) Q_EMIT chatInviteRequested(nick);
  });
  connect(item(QStringLiteral("mnuaddbuddy")), &QAction::triggered, this, &ChatMain::onAddNewBuddy);
}

void ChatMain::ClearBuddyList(BuddyModel::Clear form) {
  m_buddies.ClearBuddyList(form);
}

void ChatMain::AwayChanged(const in::AwayChanged &message) {
  // An unknown state leaves both the session and the menus as they were.
  if (message.state == in::AwayChanged::State::Unknown) return;
  const bool away = message.state == in::AwayChanged::State::Away;
  if (m_session) {
    // Coming back also empties the stored away text, so no old message outlasts the away state.
    m_session->AwayText = away ? message.awayText : QString();
    m_session->IsAway = away;
  }
  ShowAwayState(away);
}

// --- the view follows the model ---

QColor ChatMain::tintColour(BuddyModel::Tint tint) const {
  switch (tint) {
    case BuddyModel::Tint::Online:
      return buddypictures::kOnline;
    case BuddyModel::Tint::Away:
      return buddypictures::kAway;
    case BuddyModel::Tint::Offline:
      return buddypictures::kOffline;
    case BuddyModel::Tint::Black:
      return Qt::black;
    case BuddyModel::Tint::Body:
      break;
  }
  // Body leaves the switch and ends here, in the theme's text colour. Without settings a default
  // ColorScheme supplies it.
  return ThemeColor((m_settings ? m_settings->colors : ColorScheme()).BodyTextColor);
}

void ChatMain::showGroup(QTreeWidgetItem *item, const BuddyModel::Group &group) {
  item->setText(0, group.caption);
  item->setIcon(0, m_pictures.folder(group.expanded));
  QFont font = item->font(0);
  font.setBold(group.expanded);
  item->setFont(0, font);
  item->setForeground(0, tintColour(BuddyModel::Tint::Body));
  // Has no effect on an item that is not in a tree yet, because the expanded state is kept by the
  // view and not by the item.
  if (item->isExpanded() != group.expanded) item->setExpanded(group.expanded);
}

void ChatMain::showBuddy(QTreeWidgetItem *item, const BuddyModel::Buddy &buddy) {
  item->setText(0, buddy.text);
  item->setIcon(0, m_pictures.presence(buddy.picture));
  item->setForeground(0, tintColour(buddy.tint));
}

// Items are filled before they join the tree: each change of an item in a
// tree is a signal the view handles, and a roster adds thousands.
void ChatMain::onGroupAdded(int id) {
  // The id must already be known to the model when the signal arrives, since the group is used
  // straight away.
  const BuddyModel::Group *g = m_buddies.group(id);
  auto *item = new QTreeWidgetItem;
  item->setData(0, kIdRole, id);
  item->setData(0, kGroupRole, true);
  m_items.insert(id, item);
  showGroup(item, *g);
  m_tree->addTopLevelItem(item);
  // The call inside showGroup came before the item joined the tree, so the stored expanded state
  // is applied again now that there is a view to hold it.
  if (item->isExpanded() != g->expanded) item->setExpanded(g->expanded);
}

void ChatMain::onGroupChanged(int id) {
  if (QTreeWidgetItem *item = m_items.value(id)) showGroup(item, *m_buddies.group(id));
}

// A group has to be added before its buddies. A buddy whose group has no row gets none either, and
// later changes or removals of that id find no item and do nothing.
void ChatMain::onBuddyAdded(int id) {
  const BuddyModel::Buddy *b = m_buddies.buddy(id);
  QTreeWidgetItem *parent = m_items.value(b->groupId);
  if (!parent) return;
  auto *item = new QTreeWidgetItem;
  item->setData(0, kIdRole, id);
  m_items.insert(id, item);
  showBuddy(item, *b);
  parent->addChild(item);
  // A group shows expanded once it has someone to show.
  if (m_buddies.group(b->groupId)->expanded && !parent->isExpanded()) parent->setExpanded(true);
}

void ChatMain::onBuddyChanged(int id) {
  if (QTreeWidgetItem *item = m_items.value(id)) showBuddy(item, *m_buddies.buddy(id));
}

void ChatMain::onBuddyRemoved(int id) {
  // Deleting the item also takes it out of its parent and the tree. take() drops the map entry in
  // the same step and gives null for an unknown id, which delete accepts.
  delete m_items.take(id);
  // No tooltip stays for a buddy who is gone.
  if (id == m_tipBuddy) hideBuddyTooltip();
}

void ChatMain::onPresenceNotice(const QString &nick, bool online) {
  Q_EMIT buddyPresenceLine(nick, online);
  // Event sound 0 is for coming online, 1 for going offline. With no EventSounds object the signal
  // above is still emitted.
  if (EventSounds *sounds = EventSounds::current()) sounds->PlayEventSound(online ? 0 : 1);
}

// Gives null for a group row and for a null item, so callers can pass itemAt() or currentItem()
// unchecked.
const BuddyModel::Buddy *ChatMain::buddyOf(const QTreeWidgetItem *item) const {
  if (!item || item->data(0, kGroupRole).toBool()) return nullptr;
  return m_buddies.buddy(item->data(0, kIdRole).toInt());
}

const BuddyModel::Group *ChatMain::groupOf(const QTreeWidgetItem *item) const {
  if (!item || !item->data(0, kGroupRole).toBool()) return nullptr;
  return m_buddies.group(item->data(0, kIdRole).toInt());
}

// Null means either that the model does not find the nick or that the buddy has no row.
QTreeWidgetItem *ChatMain::buddyItem(const QString &nick) const {
  const BuddyModel::Buddy *b = m_buddies.findBuddy(nick);
  return b ? m_items.value(b->id) : nullptr;
}

QTreeWidgetItem *ChatMain::groupItem(const QString &key) const {
  const BuddyModel::Group *g = m_buddies.findGroup(key);
  return g ? m_items.value(g->id) : nullptr;
}

QInputDialog *ChatMain::pendingPrompt() const {
  return m_prompt;
}

// --- what the member does on the tree ---

QString ChatMain::selectedNick() const {
  QTreeWidgetItem *item = m_tree->currentItem();
  // Qt can keep an item current after it is deselected, so both are tested. A selected group also
  // gives an empty nick.
  if (!item || !item->isSelected() || !buddyOf(item)) return {};
  return StripNickMarks(item->text(0));
}

void ChatMain::onTreeDoubleClick() {
  const QString nick = selectedNick();
  if (!nick.isEmpty()) Q_EMIT privateMessageRequested(nick);
}

// What a menu needs is stored on its items before it pops up: the table name for onGameInvite, the
// group's key for onAddNewBuddy. popup() returns at once and the handlers run later, so they read
// it back from there.
void ChatMain::onTreeRightUp() {
  QTreeWidgetItem *selected = m_tree->currentItem();
  if (!selected || !selected->isSelected()) return;
  if (buddyOf(selected)) {
    QAction *invite = item(QStringLiteral("mnu_gameinvite"));
    const QString table = m_peers ? m_peers->openTableName() : QString();
    // Without a table the item keeps the name it had.
    if (!table.isEmpty()) invite->setData(table);
    invite->setEnabled(!table.isEmpty());
    m_menus->menu(QStringLiteral("Buddyclick"))->popup(QCursor::pos());
    return;
  }
  if (const BuddyModel::Group *g = groupOf(selected)) {
    item(QStringLiteral("mnuaddbuddy"))->setData(g->key);
    m_menus->menu(QStringLiteral("mnubuddy"))->popup(QCursor::pos());
  }
}

void ChatMain::onTreeMouseMove(const QPoint &pos) {
  const BuddyModel::Buddy *b = buddyOf(m_tree->itemAt(pos));
  if (!b || b->tooltip.isEmpty()) {
    hideBuddyTooltip();
    return;
  }
  // Fetched when a tip is first needed. The QPointer turns null if the tooltip is destroyed, and
  // the next move then asks for it again.
  if (!m_buddyTooltip && m_peers) m_buddyTooltip = m_peers->buddyTooltip();
  if (!m_buddyTooltip) return;
  // Remembered so that onBuddyRemoved can hide the tip when this buddy goes.
  m_tipBuddy = b->id;
  const QPoint inTree = m_tree->viewport()->mapTo(m_tree, pos);
  // At 15 twips to the pixel the offset is 20 right and 40 down: with the window's frame at (200,
  // 100) and the pointer at (30, 50) in the tree, the tip goes to (250, 190).
  m_buddyTooltip->ShowTip(b->tooltip, frameGeometry().topLeft() + inTree +
                                          QPoint(twips::toPixels(kTipRight), twips::toPixels(kTipDown)));
}

void ChatMain::onGameInvite() {
  const QString nick = selectedNick();
  if (nick.isEmpty()) return;
  // Case is ignored, so a member called "Anna" is also stopped at "anna".
  if (nick.compare(myNick(), Qt::CaseInsensitive) == 0) {
    OpenBox(QMessageBox::Information, QStringLiteral("Error: Lazyness.."),
            QStringLiteral("You cannot invite yourself.."), QMessageBox::Ok, this);
    return;
  }
  const QString table = item(QStringLiteral("mnu_gameinvite"))->data().toString();
  send(out::TableInvite(nick, table));
  OpenBox(QMessageBox::NoIcon, QStringLiteral("Invite Success!"),
          QStringLiteral("You have invited user ") + nick + QStringLiteral(" to ") + table, QMessageBox::Ok,
          this);
}

void ChatMain::onAddNewBuddy() {
  QInputDialog *box = NewPrompt(QStringLiteral("Add New Buddy"), QStringLiteral("Enter user name:"), this);
  box->setObjectName(QStringLiteral("addBuddyBox"));
  // Read once and captured by value, so the new buddy goes to the group clicked when the prompt
  // opened, even if the item's data changes later.
  const QString group = item(QStringLiteral("mnuaddbuddy"))->data().toString();
  // Emitted only when the prompt is accepted; cancelling adds nothing.
  connect(box, &QInputDialog::textValueSelected, this,
          [this, group](const QString &typed) { addNewBuddy(group, typed); });
  m_prompt = box;
  box->open();
}

// The name is cleaned first, and both checks work on the cleaned form. A refusal by either returns
// before the list is changed or sent.
void ChatMain::addNewBuddy(const QString &group, const QString &typed) {
  const QString nick = buddy::CleanBuddyName(typed);
  if (!CheckWireText(QStringLiteral("Buddy name"), nick, this)) return;
  if (ChatBuddy::RefuseName(m_buddies.list().checkNewBuddy(nick), nick, this)) return;
  // A group that is gone takes no one; the list goes up all the same.
  m_buddies.editList([&](BuddyList &list) { return list.addBuddy(group, nick); });
  // Sends the whole list, not just the new name, so it has to follow the edit.
  send(out::BuddySaveList(m_buddies.list().upload()));
}
