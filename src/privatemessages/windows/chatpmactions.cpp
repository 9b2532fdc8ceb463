// What the member does with a conversation's partner, and with the links
// and the text of a conversation view: the tab menu, the view menus, Block,
// and the files this client wrote.
#include "connection/outrooms.h"
#include "connection/sender.h"
#include "directconnect/directconnection.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/session.h"
#include "foundation/utilities.h"
#include "foundation/wholefile.h"
#include "foundation/windows/copyfailure.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/openlink.h"
#include "mainwindow/windows/servicewidgets.h"
#include "privatemessages/sendfolder.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/conversationview.h"
#include "privatemessages/windows/printlibrary.h"
#include "privatemessages/windows/printpreviewer.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPluginLoader>
#include <QTimer>

#include <functional>

namespace {

constexpr int kBlockPauseMs = 500;
constexpr qint64 kBlockLabel = 0;        // black
constexpr qint64 kBlockText = 0xFF0000;  // blue

struct Item {
  const char *name;  // "-" for a separator
  const char *caption;
};

// The menu's items in order; each action is named after its item.
QMenu *menuOf(QWidget *parent, const char *name, std::initializer_list<Item> items) {
  auto *menu = new QMenu(parent);
  menu->setObjectName(QLatin1String(name));
  for (const Item &i : items) {
    if (QLatin1String(i.name) == QLatin1String("-")) {
      menu->addSeparator();
      continue;
    }
    QAction *a = menu->addAction(QString::fromLatin1(i.caption));
    a->setObjectName(QLatin1String(i.name));
  }
  return menu;
}

QAction *itemOf(const QMenu *menu, const char *name) {
  return menu ? menu->findChild<QAction *>(QLatin1String(name)) : nullptr;
}

}  // namespace

void ChatPM::buildMenus() {
  m_tabMenu = menuOf(this, "rightclick",
                     {{"closewin", "Close: "},
                      {"-", ""},
                      {"addbuddy", "Add User to Buddy List..."},
                      {"-", ""},
                      {"viewprofile", "View Users Profile..."},
                      {"locateuser", "&Locate User.."},
                      {"inviteuser", "&Invite to Channel.."},
                      {"-", ""},
                      {"sendfile", "&Send File..."},
                      {"mnuclosecon", "Close Direct Connection.."},
                      {"-", ""},
                      {"clearwin", "Clear Window..."}});
  m_viewMenus.insert(
      QStringLiteral("mnuNothing"),
      menuOf(this, "mnuNothing",
             {{"mnu_copyit", "Copy Text.."}, {"-", ""}, {"mnuprintconvo", "Print Preview.."}}));
  m_viewMenus.insert(QStringLiteral("mnuLinkMenu"),
                     menuOf(this, "mnuLinkMenu",
                            {{"mnuShowLink", "Goto Site.."}, {"mnuCopyLink", "Copy Link to Clipboard.."}}));
  m_viewMenus.insert(
      QStringLiteral("mnuImage"),
      menuOf(this, "mnuImage", {{"mnuViewImage", "View Image"}, {"mnuSaveImageAs", "Save Image As..."}}));
  m_viewMenus.insert(
      QStringLiteral("mnuFile"),
      menuOf(this, "mnuFile", {{"mnuOpenFile", "Open File..."}, {"mnuSaveFileAs", "Save File As..."}}));

  const auto on = [this](const QMenu *menu, const char *name, std::function<void()> act) {
    connect(itemOf(menu, name), &QAction::triggered, this, std::move(act));
  };
  on(m_tabMenu, "closewin", [this] { CloseCurrentTab(); });
  on(m_tabMenu, "addbuddy", [this] { addBuddy(); });
  on(m_tabMenu, "viewprofile", [this] { viewProfile(false); });
  on(m_tabMenu, "locateuser", [this] { locateUser(); });
  on(m_tabMenu, "inviteuser", [this] { inviteUser(); });
  on(m_tabMenu, "sendfile", [this] { sendFileClick(); });
  on(m_tabMenu, "mnuclosecon", [this] {
    if (DirectConnection *l = link(selectedSlot())) l->CloseLink();
  });
  on(m_tabMenu, "clearwin", [this] { ClearCurrent(); });

  const QMenu *nothing = viewMenu(QStringLiteral("mnuNothing"));
  on(nothing, "mnu_copyit", [this] {
    if (ConversationView *v = view(m_menuSubject.toInt())) v->copySelection();
  });
  on(nothing, "mnuprintconvo", [this] { printPreview(m_menuSubject.toInt()); });
  const QMenu *links = viewMenu(QStringLiteral("mnuLinkMenu"));
  on(links, "mnuShowLink", [this] { OpenLinkOutside(QUrl(m_menuSubject), this); });
  on(links, "mnuCopyLink", [this] { QGuiApplication::clipboard()->setText(m_menuSubject); });
  on(viewMenu(QStringLiteral("mnuImage")), "mnuViewImage", [this] { openWrittenFile(m_menuSubject, false); });
  on(viewMenu(QStringLiteral("mnuImage")), "mnuSaveImageAs", [this] { saveCopy(m_menuSubject); });
  on(viewMenu(QStringLiteral("mnuFile")), "mnuOpenFile", [this] { openWrittenFile(m_menuSubject, false); });
  on(viewMenu(QStringLiteral("mnuFile")), "mnuSaveFileAs", [this] { saveCopy(m_menuSubject); });
}

QMenu *ChatPM::viewMenu(const QString &name) const {
  return m_viewMenus.value(name);
}

void ChatPM::ShowTabMenu(const QPoint &globalPos) {
  // The menu is about the selected tab, whichever tab is under the pointer.
  const QString nick = SelectedPartner();
  QAction *buddy = itemOf(m_tabMenu, "addbuddy");
  const bool isBuddy = m_s.isBuddy && m_s.isBuddy(nick);
  buddy->setText(isBuddy ? QStringLiteral("Already in Buddy List...")
                         : QStringLiteral("Add User to Buddy List..."));
  buddy->setEnabled(!isBuddy);
  DirectConnection *l = link(selectedSlot());
  itemOf(m_tabMenu, "mnuclosecon")->setVisible(l && l->closeMenuVisible());
  itemOf(m_tabMenu, "closewin")->setText(servicewidgets::caption(QStringLiteral("[X] Close: ") + nick));
  m_tabMenu->popup(globalPos);
}

// --- partner actions ---

void ChatPM::addBuddy() {
  const QString partner = SelectedPartner();
  if (partner.isEmpty() || (m_s.isBuddy && m_s.isBuddy(partner))) return;
  if (CheckWireText(QStringLiteral("Nick"), partner, this)) send(out::BuddyAdd(partner));
}

void ChatPM::inviteUser() {
  const QString partner = SelectedPartner();
  if (partner.isEmpty()) return;
  const QString nick = StripNickMarks(partner);
  if (m_s.inviteToRoom) {
    m_s.inviteToRoom(nick, this);
    return;
  }
  // Without a room window the member is in no room to invite anyone to.
  if (nick.compare(myNick(), Qt::CaseInsensitive) == 0)
    box(QMessageBox::Information, QStringLiteral("Error: Lazyness.."),
        QStringLiteral("You cannot invite yourself.."));
  else
    box(QMessageBox::NoIcon, QStringLiteral("Error.."), QStringLiteral("No active channels present..."));
}

void ChatPM::locateUser() {
  const QString partner = SelectedPartner();
  if (!partner.isEmpty() && CheckWireText(QStringLiteral("Nick"), partner, this))
    send(out::UserLocate(partner));
}

void ChatPM::viewProfile(bool evenWithoutPartner) {
  const QString partner = SelectedPartner();
  if ((partner.isEmpty() && !evenWithoutPartner) || !CheckWireText(QStringLiteral("Nick"), partner, this))
    return;
  send(out::ProfileGet(partner));
}

// Block adds the partner to the ignore list (lower-cased, never the member
// himself) at once, shows why the tab goes, and closes it half a second
// later. Only the closing waits: the window may be gone by then.
void ChatPM::Block() {
  const int slot = selectedSlot();
  const QString partner = SelectedPartner();
  if (!slot) return;
  if (partner.compare(myNick(), Qt::CaseInsensitive) == 0) {
    box(QMessageBox::NoIcon, QStringLiteral("Error!"),
        QStringLiteral("You can't ignore yourself. (Can You?...)"));
    return;
  }
  line(partner, QStringLiteral("Ignoring User..."), ChatText(), kBlockLabel, kBlockText, false);
  if (ChatSettings *settings = m_s.settings;
      settings && !settings->IgnoreList.contains(partner, Qt::CaseInsensitive)) {
    if (CheckWireText(QStringLiteral("Ignore list"), partner, this)) {
      settings->IgnoreList.append(partner.toLower());
      settings->WriteIgnoreFile();
      if (m_s.ignoreListChanged) m_s.ignoreListChanged();
    }
  }
  QTimer::singleShot(Clock::interval(kBlockPauseMs), this, [this, partner] { closeBlockedTab(partner); });
}

// Found by the partner, not by the slot: his tab may have closed during the
// pause and another conversation taken its slot. Goes even when the member
// moved to another tab meanwhile.
void ChatPM::closeBlockedTab(const QString &partner) {
  const int position = m_tabs.find(partner);
  if (position >= 0) closeSlotTab(m_tabs.at(position).slot);
}

// --- the link's file and screenshot ---

void ChatPM::sendFileClick() {
  DirectConnection *l = link(selectedSlot());
  if (!l || l->SendOrAbortClick() != DirectConnection::SendClick::ChooseFile) return;
  auto *dialog = new QFileDialog(this, QStringLiteral("Send File.."), SendFileFolder());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilters({QStringLiteral("All Files (*)"),
                          QStringLiteral("All Image Files (*.bmp *.jpg *.gif *.png)"),
                          QStringLiteral("BMP Files (*.bmp)"), QStringLiteral("JPEG Files (*.jpg)"),
                          QStringLiteral("GIF Files (*.gif)"), QStringLiteral("PNG Files (*.png)")});
  const QPointer<DirectConnection> target = l;
  connect(dialog, &QFileDialog::fileSelected, this, [target](const QString &path) {
    RememberSendFileFolder(path);
    if (target && !path.isEmpty()) target->SendFile(path, QFileInfo(path).fileName());
  });
  dialog->open();
}

void ChatPM::startCapture(bool minimiseFirst) {
  const int slot = selectedSlot();
  DirectConnection *l = link(slot);
  if (!l || !m_s.startCapture) return;
  const QPointer<DirectConnection> target = l;
  ChatCaptureRectangle::Target t;
  t.linkReady = [target] {
    return target && target->linkState() == LinkState::Close &&
           target->transferState() == TransferState::SendFile;
  };
  t.send = [target](const QString &path) {
    if (target) target->GoForIt(path);
  };
  t.pmWindow = this;
  t.nick = myNick();  // the member's own screenshots are "<nick>_ss<n>.jpg"
  t.folder = m_s.link.downloadFolder;
  m_s.startCapture(t, minimiseFirst);
}

// --- the views ---

void ChatPM::ViewLinkClicked(int slot, const ViewLink &link) {
  Q_UNUSED(slot);
  switch (PmLinkAction(link)) {
    case LinkAction::OpenFile:
      openWrittenFile(link.target, true);
      return;
    case LinkAction::JoinRoom: {
      const QString room = JoinRoomName(link.target);
      if (room.isEmpty()) return;
      if (m_s.joinRoom) {
        m_s.joinRoom(room);
      } else if (CheckWireText(QStringLiteral("Room"), room, this)) {
        send(out::RoomJoin(room));
      }
      return;
    }
    case LinkAction::OpenOutside:
      OpenLinkOutside(QUrl(link.target), this);
      return;
    case LinkAction::PlayRadio:
    case LinkAction::Nothing:
      return;
  }
}

void ChatPM::ViewContextMenu(int slot, const ViewLink &link, const QPoint &globalPos) {
  QString name = QStringLiteral("mnuNothing");
  m_menuSubject = QString::number(slot);
  if (link.id == ViewLinkId::Image || link.id == ViewLinkId::File) {
    name = link.id == ViewLinkId::Image ? QStringLiteral("mnuImage") : QStringLiteral("mnuFile");
    m_menuSubject = link.target;
  } else if (!link.target.isEmpty()) {
    name = QStringLiteral("mnuLinkMenu");
    m_menuSubject = link.target;
  }
  viewMenu(name)->popup(globalPos);
}

// Opens a file this client wrote, with the desktop; a link to any other
// path does nothing.
void ChatPM::openWrittenFile(const QString &target, bool checkExists) {
  const QString path = m_written.allowedPath(target);
  if (path.isEmpty()) return;
  if (checkExists && !QFileInfo(path).isFile()) {
    box(QMessageBox::Critical, QStringLiteral("Error: File Not Found!"),
        QStringLiteral("Error: File Not Found:\r\n") + path);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ChatPM::saveCopy(const QString &target) {
  const QString path = m_written.allowedPath(target);
  if (path.isEmpty()) return;
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.indexOf(u'.');
  if (dot < 0) {
    box(QMessageBox::Critical, QStringLiteral("Error"),
        QStringLiteral("Error in filename... No Extention.."));
    return;
  }
  askSavePath(path, name, name.mid(dot + 1));
}

void ChatPM::askSavePath(const QString &source, const QString &name, const QString &ext) {
  auto *dialog = new QFileDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  dialog->setNameFilter(QStringLiteral("*.") + ext);
  dialog->selectFile(name);
  connect(dialog, &QFileDialog::fileSelected, this, [this, source, name, ext](const QString &chosen) {
    if (chosen.isEmpty()) return;
    const auto copy = [this, source, chosen] {
      if (QFileInfo(chosen).absoluteFilePath() == QFileInfo(source).absoluteFilePath()) return;
      copyTo(source, chosen);
    };
    if (!QFileInfo::exists(chosen)) {
      copy();
      return;
    }
    // What the file there cannot keep is said before it is replaced.
    QString question = QStringLiteral("File already exists, do you wish to overwrite?");
    if (const std::optional<ReplaceLoss> loss = WhatReplacingLoses(chosen); loss && loss->any())
      question += QStringLiteral("\n\n") + ReplaceLossText(*loss);
    QMessageBox *ask = box(QMessageBox::Question, QStringLiteral("Overwrite?"), question,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    WhenBoxCloses(ask, this, [this, copy, source, name, ext](QMessageBox::StandardButton answer) {
      if (answer == QMessageBox::Yes) copy();
      if (answer == QMessageBox::No) askSavePath(source, name, ext);
    });
  });
  dialog->open();
}

// A received file may be gigabytes: it is copied off the event loop, and
// the member's file at the chosen path is replaced only by a whole copy.
// The answer may come after the window closed: the application hears it,
// and the box of a failure belongs to no window, so it stays when this one
// closes.
void ChatPM::copyTo(const QString &source, const QString &chosen) {
  const QPointer<ChatPM> window = this;
  const auto answer = [window, source, chosen](const WholeFileResult &result) {
    // A stopped copy was the member's own doing, at the program's end.
    if (result.ok || result.stopped) return;
    QMessageBox *told = ShowCopyFailure(source, chosen, result);
    if (!window) return;
    window->m_lastBox = told;
    Q_EMIT window->boxOpened(told);
  };
  CopyWholeFileInBackground(source, chosen, QCoreApplication::instance(), answer);
}

void ChatPM::printPreview(int slot) {
  ConversationView *v = view(slot);
  if (!v) return;
  // Tried again at each request while missing: the member may put it back.
  if (!m_previewer) {
    if (!m_printLoader) m_printLoader = std::make_unique<QPluginLoader>();
    QString error;
    m_previewer = printlibrary::load(*m_printLoader, &error);
    if (!m_previewer) {
      box(QMessageBox::Critical, QStringLiteral("Error: Print Preview"),
          QStringLiteral("Print preview is not available.\n") + error);
      return;
    }
  }
  const QPointer<ConversationView> shown = v;
  m_previewer->openPreview(this, [shown](QPagedPaintDevice *device) {
    if (!shown) return;
    shown->flush();  // lines still waiting for the end of the turn are printed too
    shown->print(device);
  });
}
