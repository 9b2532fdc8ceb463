// A conversation's print preview: the print library is loaded at the first
// preview, its dialog prints the conversation, and without the library a
// box says why instead.
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/conversationview.h"
#include "support/pluginfolder.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The open print preview, found as the member would see it: a window on screen.
QDialog *openPreview() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->inherits("QPrintPreviewDialog") && w->isVisible()) return qobject_cast<QDialog *>(w);
  return nullptr;
}

// The pages the preview shows (one scene item each).
int pagesOf(QDialog *preview) {
  auto *view = preview->findChild<QGraphicsView *>();
  return view && view->scene() ? int(view->scene()->items().size()) : -1;
}

class PmPrintPreview : public ::testing::Test {
 protected:
  TempHome home;
  Session session;
  ErrorLog log;
  ChatSettings settings{&session, &log};
  RecordingSender sender;
  QPointer<ChatPM> pm;
  QList<QPointer<QMessageBox>> boxes;

  PmPrintPreview() {
    session.MyNick = QStringLiteral("Me");
    session.LoggedIn = true;
    ChatPM::Services s;
    s.session = &session;
    s.settings = &settings;
    s.sender = &sender;
    pm = new ChatPM(s);
    QObject::connect(pm, &ChatPM::boxOpened, pm,
                     [this](QWidget *box) { boxes.append(qobject_cast<QMessageBox *>(box)); });
  }
  ~PmPrintPreview() override { delete pm.data(); }

  // A conversation with `lines` messages from the partner, all still
  // waiting for the end of the turn to be shown.
  void converse(const QString &nick, int lines) {
    pm->OpenPMTab(nick);
    for (int i = 0; i < lines; ++i)
      pm->HandleIncomingPM(nick,
                           {IncomingPm::Kind::Message, QStringLiteral("line %1 of the talk").arg(i), {}});
  }
  // "Print Preview.." from the menu of the selected conversation's view.
  void askForPreview() {
    pm->ViewContextMenu(pm->selectedSlot(), {}, QPoint());
    QMenu *menu = pm->viewMenu(QStringLiteral("mnuNothing"));
    menu->hide();
    menu->findChild<QAction *>(QStringLiteral("mnuprintconvo"))->trigger();
  }
  static void closeAndWait(QWidget *window) {
    const QPointer<QWidget> gone = window;
    window->close();
    ASSERT_TRUE(waitUntil([&] { return gone.isNull(); })) << "closing deletes it";
  }
};

}  // namespace

TEST_F(PmPrintPreview, TheFirstPreviewLoadsThePrintLibraryAndPrintsTheConversation) {
  PluginFolder folder(QStringLiteral(PLUGIN_DIR));
  EXPECT_FALSE(libraryMapped("libQt6PrintSupport")) << "no printing code before the first preview";
  converse(QStringLiteral("Ann"), 1);
  askForPreview();
  QDialog *preview = openPreview();
  ASSERT_NE(preview, nullptr) << (boxes.isEmpty() ? std::string() : boxes.last()->text().toStdString());
  EXPECT_TRUE(libraryMapped("libQt6PrintSupport"));
  EXPECT_EQ(preview->parentWidget(), pm.data());
  EXPECT_EQ(preview->windowModality(), Qt::WindowModal) << "opened, not run in a loop of its own";
  const int shortPages = pagesOf(preview);
  EXPECT_EQ(shortPages, 1);
  closeAndWait(preview);

  // A long conversation, added in this same turn, prints on more pages.
  converse(QStringLiteral("Bob"), 300);
  askForPreview();
  preview = openPreview();
  ASSERT_NE(preview, nullptr);
  const int longPages = pagesOf(preview);
  EXPECT_GT(longPages, shortPages + 2);

  // The conversation closes under the open preview: asked again, the
  // preview keeps the pages it has.
  const QPointer<ConversationView> bobView = pm->view(pm->selectedSlot());
  pm->CloseCurrentTab();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(bobView.isNull());
  QWidget *pages = preview->findChild<QGraphicsView *>()->parentWidget();
  ASSERT_TRUE(QMetaObject::invokeMethod(pages, "updatePreview"));
  EXPECT_EQ(pagesOf(preview), longPages);
  EXPECT_TRUE(boxes.isEmpty());
  closeAndWait(preview);
  EXPECT_TRUE(pm->isVisible());
}

TEST_F(PmPrintPreview, WithoutThePrintLibraryABoxSaysWhyAndTheNextPreviewTriesAgain) {
  QTemporaryDir empty;
  QTemporaryDir impostor;
  QTemporaryDir garbage;
  // Another Qt plugin under the print library's name: read, never run.
  const QString impostorFile = impostor.filePath(QStringLiteral("libtavemoprint.so"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(PLUGIN_DIR "/libnotibar.so"), impostorFile));
  QFile notALibrary(garbage.filePath(QStringLiteral("libtavemoprint.so")));
  ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
  notALibrary.write("not a library at all\n");
  notALibrary.close();
  struct Case {
    const char *what;
    QString folder;
    const char *error;
  };
  const Case cases[] = {{"no library", empty.path(), "was not found"},
                        {"another plugin", impostor.path(), "is not the print library"},
                        {"a file that is no library", garbage.path(), "is not the print library"}};
  converse(QStringLiteral("Ann"), 3);
  for (const Case &c : cases) {
    PluginFolder folder(c.folder);
    boxes.clear();
    askForPreview();
    EXPECT_EQ(openPreview(), nullptr) << c.what;
    ASSERT_EQ(boxes.size(), 1) << c.what;
    QMessageBox *box = boxes.first();
    ASSERT_NE(box, nullptr) << c.what;
    EXPECT_EQ(box->icon(), QMessageBox::Critical) << c.what;
    EXPECT_TRUE(box->isVisible()) << c.what;
    EXPECT_EQ(box->windowModality(), Qt::WindowModal) << c.what;
    EXPECT_TRUE(box->text().contains(QLatin1String(c.error))) << c.what << ": " << box->text().toStdString();
    EXPECT_TRUE(box->text().contains(c.folder)) << c.what << ": the box names the file";
    closeAndWait(box);
  }
  EXPECT_FALSE(libraryMapped(impostorFile.toUtf8())) << "the other plugin's code never ran";

  // Once the library is there, the same window's next request opens the preview.
  PluginFolder folder(QStringLiteral(PLUGIN_DIR));
  boxes.clear();
  askForPreview();
  QDialog *preview = openPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(boxes.isEmpty());
  closeAndWait(preview);
}
