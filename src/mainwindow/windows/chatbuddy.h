#pragma once

#include "connection/sender.h"
#include "foundation/windows/skinnable.h"
#include "mainwindow/buddyrecords.h"
#include "mainwindow/windows/buddypictures.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class BuddyModel;
class ChatSettings;
class QInputDialog;
class QMenu;
class QMessageBox;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class Session;

// The buddy editor: the whole list as groups ("folders") of buddies, where
// the member adds, removes, renames and drags them; "Save" sends the list to
// the server, whose answer rebuilds both trees. Made once and then only
// shown and hidden; its close box hides it.
class ChatBuddy : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  // Without a session the member counts as online (tests).
  explicit ChatBuddy(BuddyModel *model, Session *session = nullptr, ChatSettings *settings = nullptr,
                     QWidget *parent = nullptr);
  ~ChatBuddy() override;

  void setSender(Sender *sender) { m_sender = sender; }
  bool IsBuddy(const QString &nick) const;
  void DoSkin() override;

  // The box that refuses a name for a new or renamed buddy; true when the
  // name is refused (an empty one without a box).
  static bool RefuseName(buddy::NameCheck check, const QString &name, QWidget *parent);

  // "Add": the add popup at the pointer, for the selected group.
  void Add();
  // "Remove": a group after a question, a buddy at once.
  void Remove();
  // "Save": hides the window and sends the list.
  void Save();
  // The popup's items: ask for a name, then add it to the list.
  void AddBuddy();
  void AddFolder();
  // A buddy dragged onto a node moves into that node's group.
  void DropOn(QTreeWidgetItem *dragged, QTreeWidgetItem *target);

  QTreeWidget *tree() const { return m_tree; }
  // The node of a group or a buddy, or null.
  QTreeWidgetItem *node(const QString &name, bool group) const;
  QMenu *addMenu() const { return m_addMenu; }
  QInputDialog *pendingPrompt() const;
  QMessageBox *pendingBox() const;

 protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void build();
  void layOut();
  void rebuild();
  void listChanged();
  void popupAdd(bool withFolder, const QString &target);
  QString targetGroup() const;
  bool isGroup(const QTreeWidgetItem *item) const;
  bool isDefaultGroup(const QTreeWidgetItem *item) const;
  QString nameOf(const QTreeWidgetItem *item) const;
  int nodeCount() const;
  void updateRemove(QTreeWidgetItem *item);
  void onExpanded(QTreeWidgetItem *item, bool expanded);
  void onRenamed(QTreeWidgetItem *item);
  void removeNode(QTreeWidgetItem *item);
  void ask(const QString &title, const QString &prompt, std::function<void(const QString &)> then);
  // Mouse on the tree: a left press names the node to drag, a move with the
  // button held drags it, any release drops it.
  bool treeMouse(QEvent *event);
  void highlight(QTreeWidgetItem *item);

  BuddyModel *m_model;
  Session *m_session;
  ChatSettings *m_settings;
  Sender *m_sender = nullptr;
  buddypictures::Set m_pictures;
  QWidget *m_frame = nullptr;       // Picture1
  QWidget *m_titleStrip = nullptr;  // Picture2
  QWidget *m_panel = nullptr;       // Picture3
  QTreeWidget *m_tree = nullptr;    // TreeView2
  QPushButton *m_add = nullptr;     // Command1
  QPushButton *m_remove = nullptr;  // Command2
  QPushButton *m_save = nullptr;    // Command3
  QStatusBar *m_status = nullptr;   // StatusBar1
  QMenu *m_addMenu = nullptr;       // mnuadd
  QPointer<QInputDialog> m_prompt;
  QPointer<QMessageBox> m_box;
  // The node a left press picked up: kind and name, while a drag may start.
  struct DragNode {
    bool group = false;
    QString name;
  };
  std::optional<DragNode> m_dragNode;
  QPoint m_pressPos;
  bool m_dragging = false;
  QTreeWidgetItem *m_highlighted = nullptr;
  bool m_updating = false;  // the window itself is changing items
  int m_deferRebuild = 0;   // inside an item's own signal: rebuild later
  bool m_rebuildQueued = false;
};
