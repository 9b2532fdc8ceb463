/*
 * Lets the member edit the buddy list in a tree of folders and buddies that mirrors the
 * BuddyModel. Buttons, menus, keys, label edits and drags change the list through the model's
 * editList(), and the model's listChanged signal leads to rebuild(), which draws the tree afresh.
 * A rebuild deletes the tree's items, so handlers carry names across an edit instead of item
 * pointers, and raise m_deferRebuild while the tree is still busy with an item. m_updating marks
 * the window's own changes to items, so they are not taken for the member's. Save() sends the list
 * to the server.
 */
#include "mainwindow/windows/chatbuddy.h"

#include "foundation/chatsettings.h"
#include "foundation/session.h"
#include "foundation/twips.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/buddymodel.h"
#include "mainwindow/windows/maintoolbar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The name role keeps the name as the list has it, so after a label edit the old name can still be
// read beside the new text.
constexpr int kGroupRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

// Layout, in twips.
constexpr int kMinWidth = 2700;
constexpr int kTitleHeight = 375;
constexpr int kPanelHeight = 600;
// Top and height end the buttons at 495 twips, inside the 600 of the panel.
constexpr int kButtonTop = 120;
constexpr int kButtonHeight = 375;
constexpr int kNarrowButton = 795;
constexpr int kWideButton = 1190;

int px(int twipsValue) {
  return twips::toPixels(twipsValue);
}

}  // namespace

ChatBuddy::ChatBuddy(BuddyModel *model, Session *session, ChatSettings *settings, QWidget *parent)
    : QWidget(parent, Qt::Window), m_model(model), m_session(session), m_settings(settings) {
  setObjectName(QStringLiteral("ChatBuddy"));
  setWindowTitle(QStringLiteral("Tavemo Buddylist"));
  setWindowIcon(MainToolbar::picture(QStringLiteral("buddy")));
  // The widgets must exist before rebuild() fills the tree and DoSkin() colours them. The explicit
  // rebuild() shows what the model already holds, since the signal reports later changes.
  build();
  connect(m_model, &BuddyModel::listChanged, this, &ChatBuddy::listChanged);
  rebuild();
  if (m_settings) ApplyTransparency(this, *m_settings);
  setMinimumWidth(px(kMinWidth));
  resize(px(3600), px(5400));
  RestoreFormPos(this, false);
  DoSkin();
}

ChatBuddy::~ChatBuddy() = default;

void ChatBuddy::build() {
  m_frame = new QWidget(this);
  m_frame->setObjectName(QStringLiteral("Picture1"));
  m_titleStrip = Skin::titleStrip(m_frame, QStringLiteral("Picture2"), QStringLiteral("Buddylist Setup."));

  m_tree = new QTreeWidget(m_frame);
  m_tree->setObjectName(QStringLiteral("TreeView2"));
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);
  m_tree->setIndentation(10);
  m_tree->setIconSize(QSize(16, 16));
  // A click on an already selected node or the platform's edit key starts a label edit; a double
  // click is left to expanding.
  m_tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  m_tree->setExpandsOnDoubleClick(true);
  // Mouse events arrive at the viewport and key events at the tree itself, so the filter is
  // installed on both.
  m_tree->viewport()->installEventFilter(this);
  m_tree->installEventFilter(this);
  connect(m_tree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem *item) { updateRemove(item); });
  // Needed beside currentItemChanged: collapsing a folder or removing a node switches the button
  // off, and a click on the node that is already current has to switch it on again.
  connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { updateRemove(item); });
  connect(m_tree, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem *item) { onExpanded(item, true); });
  connect(m_tree, &QTreeWidget::itemCollapsed, this,
          [this](QTreeWidgetItem *item) { onExpanded(item, false); });
  // The signal also fires when an icon, font or background changes, not just the label, hence the
  // m_updating guard in onRenamed().
  connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { onRenamed(item); });

  m_panel = new QWidget(m_frame);
  m_panel->setObjectName(QStringLiteral("Picture3"));
  m_add = new QPushButton(QStringLiteral("Add"), m_panel);
  m_add->setObjectName(QStringLiteral("Command1"));
  m_remove = new QPushButton(QStringLiteral("Remove"), m_panel);
  m_remove->setObjectName(QStringLiteral("Command2"));
  m_remove->setEnabled(false);
  m_save = new QPushButton(QStringLiteral("Save"), m_panel);
  m_save->setObjectName(QStringLiteral("Command3"));
  connect(m_add, &QPushButton::clicked, this, &ChatBuddy::Add);
  connect(m_remove, &QPushButton::clicked, this, &ChatBuddy::Remove);
  connect(m_save, &QPushButton::clicked, this, &ChatBuddy::Save);

  m_status = new QStatusBar(this);
  m_status->setObjectName(QStringLiteral("StatusBar1"));

  // Both actions are kept in one menu; popupAdd() finds them by object name, so the names must
  // stay as they are.
  m_addMenu = new QMenu(this);
  m_addMenu->setObjectName(QStringLiteral("mnuadd"));
  QAction *folder = m_addMenu->addAction(QStringLiteral("Add &Folder.."));
  folder->setObjectName(QStringLiteral("mnuaddfolder"));
  QAction *buddy = m_addMenu->addAction(QStringLiteral("Add &Buddy.."));
  buddy->setObjectName(QStringLiteral("mnuaddbuddy"));
  connect(folder, &QAction::triggered, this, &ChatBuddy::AddFolder);
  connect(buddy, &QAction::triggered, this, &ChatBuddy::AddBuddy);
}

void ChatBuddy::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layOut();
}

// No layout manager is used: the status bar takes the bottom, the frame the rest, and the tree
// what the title strip and panel leave. The qMax calls keep heights from going negative in a very
// low window.
void ChatBuddy::layOut() {
  const int statusHeight = m_status->sizeHint().height();
  m_status->setGeometry(0, height() - statusHeight, width(), statusHeight);
  m_frame->setGeometry(0, 0, width(), qMax(0, height() - statusHeight));
  const int w = m_frame->width();
  const int h = m_frame->height();
  m_titleStrip->setGeometry(0, 0, w, px(kTitleHeight));
  m_panel->setGeometry(0, qMax(0, h - px(kPanelHeight)), w, px(kPanelHeight));
  m_tree->setGeometry(0, px(kTitleHeight), w, qMax(0, h - px(kTitleHeight) - px(kPanelHeight)));
  const int wTwips = twips::fromPixels(w);
  m_add->setGeometry(px(120), px(kButtonTop), px(kNarrowButton), px(kButtonHeight));
  // 595 is half of the button's 1190, which centres it. At a frame width of 3600 twips Add spans
  // 120 to 915, Remove 1205 to 2395 and Save 2710 to 3505.
  m_remove->setGeometry(px(wTwips / 2 - 595), px(kButtonTop), px(kWideButton), px(kButtonHeight));
  m_save->setGeometry(px(wTwips - 890), px(kButtonTop), px(kNarrowButton), px(kButtonHeight));
}

void ChatBuddy::DoSkin() {
  const ColorScheme scheme = Skin::schemeOf(m_settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, scheme);
  Skin::apply(m_titleStrip->findChild<QWidget *>(QStringLiteral("Label7")), Skin::Role::TitleText, scheme);
  Skin::apply(m_panel, Skin::Role::Panel, scheme);
  Skin::apply(m_frame, Skin::Role::Frame, scheme);
}

bool ChatBuddy::IsBuddy(const QString &nick) const {
  return m_model->IsBuddy(nick);
}

// True means the name must not be used. An empty name is refused without a box, so cancelling by
// clearing the text stays quiet.
bool ChatBuddy::RefuseName(buddy::NameCheck check, const QString &name, QWidget *parent) {
  switch (check) {
    case buddy::NameCheck::Ok:
      return false;
    case buddy::NameCheck::Empty:
      break;
    case buddy::NameCheck::Reserved:
      OpenBox(QMessageBox::NoIcon, buddy::InvalidBuddyTitle(), buddy::InvalidBuddyText(), QMessageBox::Ok,
              parent);
      break;
    case buddy::NameCheck::Duplicate:
      OpenBox(QMessageBox::NoIcon, buddy::DuplicateBuddyTitle(), buddy::DuplicateBuddyText(name),
              QMessageBox::Ok, parent);
      break;
  }
  return true;
}

// --- the tree shows the list ---

void ChatBuddy::listChanged() {
  // A raised counter means a handler further up the stack still uses the tree's items. Rebuilding
  // now would delete them, so the work waits for the event loop.
  if (m_deferRebuild == 0) {
    rebuild();
    return;
  }
  // Several changes in a row share one queued rebuild.
  if (m_rebuildQueued) return;
  m_rebuildQueued = true;
  QTimer::singleShot(0, this, [this] {
    // The flag is looked at again because a direct rebuild, or onExpanded(), may have cleared it
    // in the meantime.
    if (m_rebuildQueued) rebuild();
  });
}

void ChatBuddy::rebuild() {
  m_rebuildQueued = false;
  // The highlighted item is about to be deleted, so the pointer to it and the drag state have to
  // go first.
  m_dragging = false;
  m_highlighted = nullptr;
  QTreeWidgetItem *current = m_tree->currentItem();
  const bool hadCurrent = current != nullptr;
  const bool currentGroup = hadCurrent && isGroup(current);
  // The current node is remembered by kind and name, because clear() deletes the item itself.
  const QString currentName = hadCurrent ? nameOf(current) : QString();

  // Filling the tree sets data, icons and expansion, which would otherwise reach onRenamed() and
  // onExpanded() as if the member had done it.
  m_updating = true;
  m_tree->clear();
  QTreeWidgetItem *restore = nullptr;
  const QList<BuddyList::Group> &groups = m_model->list().groups();
  for (int g = 0; g < groups.size(); ++g) {
    const BuddyList::Group &group = groups[g];
    auto *item = new QTreeWidgetItem(m_tree, QStringList{group.key});
    item->setData(0, kGroupRole, true);
    item->setData(0, kNameRole, group.key);
    // The default group keeps its name.
    if (g != 0) item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (currentGroup && group.key.compare(currentName, Qt::CaseInsensitive) == 0) restore = item;
    for (const BuddyList::Buddy &b : group.buddies) {
      auto *child = new QTreeWidgetItem(item, QStringList{b.nick});
      child->setData(0, kGroupRole, false);
      child->setData(0, kNameRole, b.nick);
      child->setIcon(0, m_pictures.norm());
      child->setFlags(child->flags() | Qt::ItemIsEditable);
      if (hadCurrent && !currentGroup && b.nick.compare(currentName, Qt::CaseInsensitive) == 0)
        restore = child;
    }
    item->setIcon(0, m_pictures.folder(group.expanded));
    QFont font = item->font(0);
    font.setBold(group.expanded);
    item->setFont(0, font);
    item->setExpanded(group.expanded);
  }
  // A node whose name has left the list is not restored, so the button is worked out again below
  // from whatever is current now.
  if (restore) m_tree->setCurrentItem(restore);
  m_updating = false;
  updateRemove(m_tree->currentItem());
}

bool ChatBuddy::isGroup(const QTreeWidgetItem *item) const {
  return item && item->data(0, kGroupRole).toBool();
}

bool ChatBuddy::isDefaultGroup(const QTreeWidgetItem *item) const {
  // The default group is recognised by its position, the first top-level node, so its place in the
  // list must not change. The cast is there because the Qt function takes a non-const pointer; it
  // just looks the item up.
  return isGroup(item) && m_tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) == 0;
}

QString ChatBuddy::nameOf(const QTreeWidgetItem *item) const {
  return item ? item->data(0, kNameRole).toString() : QString();
}

QTreeWidgetItem *ChatBuddy::node(const QString &name, bool group) const {
  // Names match without regard to case, and the kind must match too, so a folder is not mistaken
  // for a buddy of the same name.
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
    if (isGroup(*it) == group && nameOf(*it).compare(name, Qt::CaseInsensitive) == 0) return *it;
  return nullptr;
}

QInputDialog *ChatBuddy::pendingPrompt() const {
  return m_prompt;
}

QMessageBox *ChatBuddy::pendingBox() const {
  return m_box;
}

int ChatBuddy::nodeCount() const {
  // Counted from the model, not the tree, so the number is right even while a rebuild is waiting.
  // One folder holding one buddy counts as 2.
  return static_cast<int>(m_model->list().groups().size()) + m_model->list().buddyCount();
}

void ChatBuddy::updateRemove(QTreeWidgetItem *item) {
  m_remove->setEnabled(item && nodeCount() >= 2 && !isDefaultGroup(item));
}

void ChatBuddy::onExpanded(QTreeWidgetItem *item, bool expanded) {
  if (m_updating || !isGroup(item)) return;
  // Setting the icon and font raises itemChanged, which must not be handled as a rename.
  m_updating = true;
  item->setIcon(0, m_pictures.folder(expanded));
  QFont font = item->font(0);
  font.setBold(expanded);
  item->setFont(0, font);
  m_updating = false;
  // Collapsing switches Remove off until a node is clicked or another becomes current.
  if (!expanded) m_remove->setEnabled(false);
  // The tree already shows it: no rebuild for this change.
  const bool queued = m_rebuildQueued;
  ++m_deferRebuild;
  m_model->editList([&](BuddyList &list) { return list.setExpanded(nameOf(item), expanded); });
  --m_deferRebuild;
  // Putting the flag back drops a rebuild queued by this edit, whose timer then does nothing,
  // while one that was already waiting stays due.
  m_rebuildQueued = queued;
}

void ChatBuddy::onRenamed(QTreeWidgetItem *item) {
  if (m_updating) return;
  const bool group = isGroup(item);
  // The label now holds the typed text and the name role the old name. Equal texts mean that
  // something other than the label changed.
  const QString old = nameOf(item);
  const QString typed = item->text(0);
  if (typed == old) return;
  const QString name = buddy::CleanRenamedName(typed);
  // The tree is still delivering itemChanged for this item, so a rebuild has to wait until it
  // returns.
  ++m_deferRebuild;
  // Starting from Empty makes a blank name, or one that fails the text check, count as refused:
  // the label is put back, and RefuseName() adds no box of its own.
  buddy::NameCheck result = buddy::NameCheck::Empty;
  if (!name.isEmpty() &&
      CheckWireText(group ? QStringLiteral("Folder name") : QStringLiteral("Buddy name"), name, this)) {
    result = m_model->editList(
        [&](BuddyList &list) { return group ? list.renameGroup(old, name) : list.renameBuddy(old, name); });
  }
  // A refused label goes back to what the list holds.
  if (result != buddy::NameCheck::Ok) listChanged();
  --m_deferRebuild;
  if (group && result == buddy::NameCheck::Duplicate)
    OpenBox(QMessageBox::NoIcon, buddy::DuplicateFolderTitle(), buddy::DuplicateFolderText(name),
            QMessageBox::Ok, this);
  else if (!group)
    RefuseName(result, name, this);
}

// --- commands ---

QString ChatBuddy::targetGroup() const {
  QTreeWidgetItem *item = m_tree->currentItem();
  // With nothing selected a new buddy goes to the default group; with a buddy selected it joins
  // that buddy's folder.
  if (!item) return buddy::defaultGroup();
  if (isGroup(item)) return nameOf(item);
  return nameOf(item->parent());
}

void ChatBuddy::popupAdd(bool withFolder, const QString &target) {
  auto *buddyItem = m_addMenu->findChild<QAction *>(QStringLiteral("mnuaddbuddy"));
  // The target folder travels in the action's data and is read in AddBuddy(), so it stays what it
  // was when the menu opened. popup() returns at once, before a choice is made.
  buddyItem->setData(target);
  buddyItem->setVisible(true);
  m_addMenu->findChild<QAction *>(QStringLiteral("mnuaddfolder"))->setVisible(withFolder);
  m_addMenu->popup(QCursor::pos());
}

void ChatBuddy::Add() {
  popupAdd(true, targetGroup());
}

void ChatBuddy::ask(const QString &title, const QString &prompt, std::function<void(const QString &)> then) {
  QInputDialog *box = NewPrompt(title, prompt, this);
  // open() does not block, so the answer arrives through this signal, which fires when the prompt
  // is accepted; on cancel nothing is called.
  connect(box, &QInputDialog::textValueSelected, this, std::move(then));
  m_prompt = box;
  box->open();
}

void ChatBuddy::AddBuddy() {
  // Copied into the callback, since another menu may overwrite the action's data while the prompt
  // is open.
  const QString group = m_addMenu->findChild<QAction *>(QStringLiteral("mnuaddbuddy"))->data().toString();
  ask(QStringLiteral("Add New Buddy"), QStringLiteral("Enter user name:"),
      [this, group](const QString &typed) {
        const QString nick = buddy::CleanBuddyName(typed);
        if (!CheckWireText(QStringLiteral("Buddy name"), nick, this)) return;
        if (RefuseName(m_model->list().checkNewBuddy(nick), nick, this)) return;
        // Nothing is sent: the server learns of it at "Save".
        m_model->editList([&](BuddyList &list) { return list.addBuddy(group, nick); });
      });
}

void ChatBuddy::AddFolder() {
  ask(QStringLiteral("Add New Folder"), QStringLiteral("Enter folder name:"), [this](const QString &typed) {
    const QString name = buddy::CleanGroupName(typed);
    if (name.isEmpty() || !CheckWireText(QStringLiteral("Folder name"), name, this)) return;
    // An index of 0 or more means the folder exists already, so the member is told and the list
    // stays untouched.
    if (m_model->list().groupIndex(name) >= 0) {
      OpenBox(QMessageBox::NoIcon, buddy::DuplicateFolderTitle(), buddy::DuplicateFolderText(name),
              QMessageBox::Ok, this);
      return;
    }
    m_model->editList([&](BuddyList &list) { return list.addGroup(name); });
  });
}

void ChatBuddy::removeNode(QTreeWidgetItem *item) {
  // Taken before the edit: unless rebuilds are deferred, the edit may delete the item, which must
  // not be touched afterwards.
  const QString name = nameOf(item);
  if (isGroup(item))
    m_model->editList([&](BuddyList &list) { return list.removeGroup(name); });
  else
    m_model->editList([&](BuddyList &list) { return list.removeBuddy(name); });
  m_remove->setEnabled(false);
}

void ChatBuddy::Remove() {
  QTreeWidgetItem *item = m_tree->currentItem();
  if (!item || isDefaultGroup(item)) return;
  // A buddy goes at once, while a folder takes its buddies with it and is confirmed first.
  if (!isGroup(item)) {
    removeNode(item);
    return;
  }
  const QString name = nameOf(item);
  m_box = OpenBox(QMessageBox::NoIcon, QStringLiteral("Remove Group?"),
                  QStringLiteral("Are you sure you want to remove the entire group of buddies?"),
                  QMessageBox::Yes | QMessageBox::No, this);
  // The box does not block and the tree may be rebuilt while it is open, so the folder is kept by
  // name and looked up again. If it is gone by then, nothing happens.
  WhenBoxCloses(m_box, this, [this, name](QMessageBox::StandardButton answer) {
    if (answer != QMessageBox::Yes) return;
    if (QTreeWidgetItem *group = node(name, true)) removeNode(group);
  });
}

void ChatBuddy::Save() {
  hide();
  SaveFormPos(this);
  // Offline the list cannot go up: the live tree and the edits stay.
  if (m_session && !m_session->LoggedIn) return;
  // The packet is built before the clear, so it carries the list as edited.
  const OutMessage upload = out::BuddySaveList(m_model->list().upload());
  m_model->ClearBuddyList(BuddyModel::Clear::Empty);
  if (m_sender) m_sender->SendPacket(upload);
}

void ChatBuddy::DropOn(QTreeWidgetItem *dragged, QTreeWidgetItem *target) {
  // Folders cannot be dragged, and a drop on empty space does nothing.
  if (!dragged || !target || isGroup(dragged)) return;
  if (nameOf(dragged).compare(nameOf(target), Qt::CaseInsensitive) == 0) return;
  const QString nick = nameOf(dragged);
  // Dropping on a buddy means dropping into that buddy's folder. Both names are read before the
  // edit, which may delete the items.
  const QString group = isGroup(target) ? nameOf(target) : nameOf(target->parent());
  // Opening the target and moving the buddy form one edit, so the buddy is visible in its new
  // place; the result passed on is that of the move.
  m_model->editList([&](BuddyList &list) {
    list.setExpanded(group, true);
    return list.moveBuddy(nick, group);
  });
}

void ChatBuddy::closeEvent(QCloseEvent *event) {
  // Never destroyed: the list stays for the whole run.
  event->ignore();
  SaveFormPos(this);
  hide();
}

// --- keys and mouse on the tree ---

void ChatBuddy::highlight(QTreeWidgetItem *item) {
  if (item == m_highlighted) return;
  // Changing a background raises itemChanged as well, so onRenamed() is kept out here too.
  m_updating = true;
  if (m_highlighted) m_highlighted->setBackground(0, QBrush());
  m_highlighted = item;
  if (item) item->setBackground(0, m_tree->palette().color(QPalette::Highlight).lighter(160));
  m_updating = false;
}

// Returning true keeps the event from the tree; false lets the tree handle it as usual, as it must
// for a press to select a node.
bool ChatBuddy::treeMouse(QEvent *event) {
  auto *mouse = static_cast<QMouseEvent *>(event);
  const QPoint pos = mouse->position().toPoint();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) return false;
      m_dragNode.reset();
      // The node is kept as kind and name, because a rebuild between press and release would
      // replace its item.
      if (QTreeWidgetItem *item = m_tree->itemAt(pos)) m_dragNode = DragNode{isGroup(item), nameOf(item)};
      m_pressPos = pos;
      return false;
    case QEvent::MouseMove:
      if (!(mouse->buttons() & Qt::LeftButton) || !m_dragNode) return false;
      // A small slip of the hand is not a drag: 3 pixels right and 4 down count as 7 against the
      // platform's drag distance. Once a drag has begun, the distance no longer matters.
      if (!m_dragging && (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return false;
      m_dragging = true;
      highlight(m_tree->itemAt(pos));
      return true;  // the selection stays on the dragged node
    case QEvent::MouseButtonRelease: {
      if (m_dragging) {
        // Copied out because the drag state is cleared before the drop is carried out.
        const DragNode dragged = *m_dragNode;
        QTreeWidgetItem *target = m_tree->itemAt(pos);
        highlight(nullptr);
        m_dragging = false;
        m_dragNode.reset();
        // The drop changes the list while the tree is still handling the mouse release, so the
        // rebuild is put off until afterwards.
        ++m_deferRebuild;
        DropOn(node(dragged.name, dragged.group), target);
        --m_deferRebuild;
      }
      m_dragNode.reset();
      if (mouse->button() != Qt::RightButton) return false;
      // The folder entry is offered on a folder or when nothing is current; on a buddy the menu
      // holds just the buddy entry, aimed at its folder.
      QTreeWidgetItem *item = m_tree->currentItem();
      if (!item)
        popupAdd(true, buddy::defaultGroup());
      else if (isGroup(item))
        popupAdd(true, nameOf(item));
      else
        popupAdd(false, nameOf(item->parent()));
      return false;
    }
    default:
      return false;
  }
}

bool ChatBuddy::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_tree->viewport()) {
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseButtonRelease)
      return treeMouse(event);
    return false;
  }
  if (watched == m_tree && event->type() == QEvent::KeyRelease &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
    QTreeWidgetItem *item = m_tree->currentItem();
    // The default group, and the last node, stay.
    if (item && nodeCount() >= 2 && !isDefaultGroup(item)) removeNode(item);
    // Delete is consumed even when nothing could be removed.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
