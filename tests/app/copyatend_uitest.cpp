// The program ended (SIGTERM, or the exit path Ctrl+E takes) while a Save
// File As copy is still being made: the end waits for the copy, saying
// which copy it waits for in a window and on the error output, and a copy
// that fails then is told in its box and on the error output before the
// program ends.

#include "app/connectionparts.h"
#include "app/startup.h"
#include "app/windowregistry.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "foundation/clock.h"
#include "foundation/copiesinprogress.h"
#include "foundation/settingsstore.h"
#include "foundation/tempfiles.h"
#include "directconnect/directconnection.h"
#include "directconnect/pmlines.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/conversationview.h"
#include "support/failingwrites.h"
#include "support/filebytes.h"
#include "support/standinprocess.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/savefileas.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <functional>

namespace {

const QString kNotSaved = QStringLiteral("Error: File Not Saved");
const QString kStopQuestion = QStringLiteral("Stop the copies?");

// What the process writes to its error output while it lives.
class ErrorOutput {
 public:
  ErrorOutput() {
    m_file.open();
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(m_file.handle(), STDERR_FILENO);
  }
  ~ErrorOutput() {
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
  }
  QString text() {
    std::fflush(stderr);
    QFile read(m_file.fileName());
    return read.open(QIODevice::ReadOnly) ? QString::fromUtf8(read.readAll()) : QString();
  }

 private:
  QTemporaryFile m_file;
  int m_saved = -1;
};

QWidget *shownWindow(const QString &title) {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title) return w;
  return nullptr;
}

// The program as it starts, with a conversation with Ann (or another
// partner) holding a file she sent, and a folder of the member's own. Given
// a server's port, Alice's account is saved, her password in the keyring.
struct Program {
  TempHome home;
  MemorySecretStore secrets;
  Startup startup;
  QTemporaryDir members;
  bool ended = false;
  ChatPM *pm = nullptr;
  int slot = 0;

  explicit Program(quint16 port = 0) {
    if (port != 0) {
      SettingsStore::write(QStringLiteral("Users"), SavedAccountList::storeKey(), QStringLiteral("Alice\x02\x03"));
      secrets.secrets.insert(SavedAccountList::secretKey(QStringLiteral("Alice")), QStringLiteral("alice-pass"));
      SettingsStore::write(QStringLiteral("General"), QStringLiteral("serverport"), QString::number(port));
    }
    startup.setMediaProbe([] { return true; });
    startup.setSecretStore(&secrets);
    QObject::connect(&startup, &Startup::ended, [this] { ended = true; });
    startup.Main();
  }
  bool up(const QString &partner = QStringLiteral("Ann")) {
    if (!waitUntil([this] { return startup.windows() && startup.loginWindow(); })) return false;
    pm = startup.windows()->pm();
    pm->OpenPMTab(partner);
    slot = pm->selectedSlot();
    return true;
  }
  // Alice logs in with the login window's button.
  bool logIn() {
    ChatLogin *login = nullptr;
    if (!waitUntil([&] {
          login = startup.windows() ? startup.loginWindow() : nullptr;
          return login && !login->accounts().rows().value(0).password.isEmpty();
        }))
      return false;
    login->loginButton()->click();
    return waitUntil([this] { return startup.session().LoggedIn; }, 10000);
  }
  QString received(const QString &name, const QByteArray &bytes) {
    const QString path = home.path(QStringLiteral("downloaded/") + name);
    EXPECT_TRUE(writeFile(path, bytes));
    showReceivedFile(pm, slot, path, name);
    return path;
  }
  QString mine(const QString &name) const { return QDir(members.path()).filePath(name); }
  void saveAs(const QString &source, const QString &chosen) {
    ASSERT_TRUE(saveFileAs(pm, slot, source, chosen));
  }
};

struct Ending {
  const char *name;
  std::function<void(Program &)> ask;
};

const Ending kEndings[] = {
    {"SIGTERM", [](Program &) { ::kill(::getpid(), SIGTERM); }},
    {"the exit path (Ctrl+E)", [](Program &p) { p.startup.net()->life->ExitApplication(nullptr, false); }},
};

}  // namespace

// A copy that fails while the end waits for it: the window names the copy
// while it runs, the failure comes in its box and on the error output, and
// the program ends only once the member has closed the box.
TEST(CopyAtEnd, AnEndAskedForMidCopyWaitsForItAndTellsItsFailure) {
  for (const Ending &ending : kEndings) {
    SCOPED_TRACE(ending.name);
    Program p;
    ASSERT_TRUE(p.up());
    const QString source = p.received(QStringLiteral("film.mkv"), patterned(256 * 1024, 1));
    const QString chosen = p.mine(QStringLiteral("film.mkv"));
    ErrorOutput err;
    HeldSyncs stick(p.members.path());
    p.saveAs(source, chosen);
    ASSERT_TRUE(waitUntil([&] { return stick.waiting() == 1; }));

    ending.ask(p);
    QWidget *finishing = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      return (finishing = shownWindow(QStringLiteral("Tavemo: Ending"))) != nullptr;
    })) << "nothing says what the end waits for";
    EXPECT_FALSE(p.ended) << "the end went on with the copy unsaved";
    const QLabel *said = finishing->findChild<QLabel *>();
    ASSERT_NE(said, nullptr);
    EXPECT_TRUE(said->text().contains(QStringLiteral("film.mkv to ") + QDir::toNativeSeparators(chosen)))
        << said->text().toStdString();
    EXPECT_EQ(said->textFormat(), Qt::PlainText);
    EXPECT_TRUE(err.text().contains(QDir::toNativeSeparators(chosen))) << err.text().toStdString();
    // Closing the window asks whether to stop the copy instead; answered
    // No, nothing is cut short and the end waits on.
    finishing->close();
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      return (question = qobject_cast<QMessageBox *>(shownWindow(kStopQuestion))) != nullptr;
    }));
    question->button(QMessageBox::No)->click();
    EXPECT_FALSE(waitUntil([&] { return p.ended; }, 200));
    EXPECT_NE(shownWindow(QStringLiteral("Tavemo: Ending")), nullptr);

    QMessageBox *told = nullptr;
    {
      FailingSync refused;
      stick.release();
      ASSERT_TRUE(waitUntil([&] {
        return (told = qobject_cast<QMessageBox *>(shownWindow(kNotSaved))) != nullptr;
      })) << "the failure was not told";
    }
    EXPECT_TRUE(told->text().contains(QLatin1String("Input/output error"))) << told->text().toStdString();
    EXPECT_TRUE(
        err.text().contains(QStringLiteral("could not be saved as ") + QDir::toNativeSeparators(chosen)))
        << err.text().toStdString();
    EXPECT_TRUE(err.text().contains(QLatin1String("Input/output error"))) << err.text().toStdString();
    EXPECT_EQ(shownWindow(QStringLiteral("Tavemo: Ending")), nullptr);
    EXPECT_FALSE(waitUntil([&] { return p.ended; }, 200))
        << "the program ended before the member read the box";
    told->close();
    EXPECT_TRUE(waitUntil([&] { return p.ended; }));
    EXPECT_FALSE(QFileInfo::exists(chosen));
  }
}

// A copy that succeeds while the end waits: the program ends once the copy
// has its name, whole, with no box; an end asked for with no copy under
// way ends at once.
TEST(CopyAtEnd, AnEndWaitsForACopyThatSucceedsThenEnds) {
  {
    Program p;
    ASSERT_TRUE(p.up());
    const QByteArray sent = patterned(256 * 1024, 2);
    const QString source = p.received(QStringLiteral("song.mp3"), sent);
    const QString chosen = p.mine(QStringLiteral("song.mp3"));
    HeldSyncs stick(p.members.path());
    p.saveAs(source, chosen);
    ASSERT_TRUE(waitUntil([&] { return stick.waiting() == 1; }));
    ::kill(::getpid(), SIGTERM);
    EXPECT_FALSE(waitUntil([&] { return p.ended; }, 300)) << "the end went on with the copy unsaved";
    // One the member starts while the end waits is waited for and named too.
    const QString second = p.mine(QStringLiteral("song 2.mp3"));
    p.saveAs(source, second);
    QWidget *finishing = shownWindow(QStringLiteral("Tavemo: Ending"));
    ASSERT_NE(finishing, nullptr);
    EXPECT_TRUE(finishing->findChild<QLabel *>()->text().contains(QDir::toNativeSeparators(second)));
    stick.release();
    ASSERT_TRUE(waitUntil([&] { return p.ended; }));
    EXPECT_EQ(shownWindow(kNotSaved), nullptr);
    for (const QString &path : {chosen, second}) {
      QFile copy(path);
      ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << path.toStdString();
      EXPECT_TRUE(copy.readAll() == sent) << path.toStdString();
    }
  }
  Program idle;
  ASSERT_TRUE(idle.up());
  ::kill(::getpid(), SIGTERM);
  EXPECT_TRUE(waitUntil([&] { return idle.ended; }, 2000));
  EXPECT_EQ(shownWindow(QStringLiteral("Tavemo: Ending")), nullptr);
}

namespace {

// The windows on screen, by title.
QStringList shownWindows() {
  QStringList out;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible()) out << w->windowTitle();
  return out;
}

// The program's temporary files in `folder`.
QStringList tempFilesIn(const QString &folder) {
  QStringList out;
  for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (TempFiles::isTempName(name)) out << name;
  return out;
}

QByteArray bytesOf(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

// While the end waits for a copy, the session is over on screen as it is
// on the wire: only the window of the end stays, and a line typed in the
// conversation is refused aloud, neither shown as said nor sent; the
// server hears the line before the end and nothing after it.
TEST(CopyAtEnd, WhileTheEndWaitsTheSessionIsOverOnScreenAsOnTheWire) {
  StandinProcess server{QStringLiteral(STANDIN_PROGRAM), {QStringLiteral("--log")}};
  ASSERT_NE(server.port(), 0) << server.output().toStdString();
  Program p(server.port());
  ASSERT_TRUE(p.logIn());
  ASSERT_TRUE(p.up(QStringLiteral("Bob")));
  QPlainTextEdit *input = p.pm->input(p.slot);
  const auto say = [&](const QString &line) {
    QTest::keyClicks(input, line);
    QTest::keyClick(input, Qt::Key_Return);
  };
  say(QStringLiteral("said before the end"));
  ASSERT_TRUE(waitUntil([&] { return heardAnywhere(server.output(), QStringLiteral("said before the end")); }))
      << server.output().toStdString();

  const QString source = p.received(QStringLiteral("film.mkv"), patterned(256 * 1024, 4));
  HeldSyncs stick(p.members.path());
  p.saveAs(source, p.mine(QStringLiteral("film.mkv")));
  ASSERT_TRUE(waitUntil([&] { return stick.waiting() == 1; }));
  ::kill(::getpid(), SIGTERM);
  ASSERT_TRUE(waitUntil([&] { return shownWindow(QStringLiteral("Tavemo: Ending")) != nullptr; }));
  EXPECT_EQ(shownWindows(), QStringList{QStringLiteral("Tavemo: Ending")});
  EXPECT_FALSE(p.startup.session().LoggedIn);

  // Were the conversation still within reach, what is typed there is
  // refused aloud, and Up brings it back.
  say(QStringLiteral("typed while ending"));
  ConversationView *view = p.pm->view(p.slot);
  view->flush();
  const QString shown = view->toPlainText();
  EXPECT_TRUE(shown.contains(QStringLiteral("Not sent, the connection is down (Up brings it back): typed while ending")))
      << shown.toStdString();
  EXPECT_FALSE(shown.contains(QStringLiteral("Alice:  typed while ending"))) << shown.toStdString();
  EXPECT_EQ(input->toPlainText(), QString());
  QTest::keyClick(input, Qt::Key_Up);
  EXPECT_EQ(input->toPlainText(), QStringLiteral("typed while ending"));
  EXPECT_EQ(shownWindows(), QStringList{QStringLiteral("Tavemo: Ending")});

  stick.release();
  ASSERT_TRUE(waitUntil([&] { return p.ended; }));
  // What the server would have heard by now, had the line gone out.
  EXPECT_FALSE(waitUntil([&] { return heardAnywhere(server.output(), QStringLiteral("typed while ending")); }, 500))
      << server.output().toStdString();
}

// The member stops the copies the end waits for, by the window's button,
// by its close box or Escape and a Yes, or by ending the program again:
// the program ends at once, though the disk still holds a copy in its sync,
// the member's file over which it was copied is whole as it was, the copy
// to a new name made no file, and no temporary file is left, then or once
// the disk lets the copy go. The window says how far each copy is and how
// to stop them, as the error output does.
TEST(CopyAtEnd, StoppingTheCopiesEndsAtOnceWithEveryFileAsItWas) {
  const auto answer = [](QMessageBox::StandardButton button) {
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      return (question = qobject_cast<QMessageBox *>(shownWindow(kStopQuestion))) != nullptr;
    }));
    EXPECT_TRUE(question->text().contains(QLatin1String("keeps what it had"))) << question->text().toStdString();
    question->button(button)->click();
  };
  const struct {
    const char *name;
    std::function<void(Program &, QDialog *)> stop;
  } ways[] = {
      {"the button",
       [](Program &, QDialog *window) {
         QPushButton *button = nullptr;
         for (QPushButton *b : window->findChildren<QPushButton *>())
           if (b->text() == QLatin1String("Stop the copies and end")) button = b;
         ASSERT_NE(button, nullptr);
         button->click();
       }},
      {"the close box, No then Yes",
       [&](Program &p, QDialog *window) {
         window->close();
         answer(QMessageBox::No);
         EXPECT_FALSE(waitUntil([&] { return p.ended; }, 200)) << "answered No, it ended";
         window->close();
         answer(QMessageBox::Yes);
       }},
      {"Escape and Yes, after words typed in the window",
       [&](Program &p, QDialog *window) {
         // Only the button, or a Yes, stops: not a space or Enter typed.
         window->activateWindow();
         QWidget *typedIn = window->focusWidget() ? window->focusWidget() : window;
         QTest::keyClicks(typedIn, QStringLiteral("ok so"));
         QTest::keyClick(typedIn, Qt::Key_Return);
         EXPECT_FALSE(waitUntil([&] { return p.ended || shownWindow(kStopQuestion); }, 200))
             << "typing in the window stopped the copies";
         QTest::keyClick(window, Qt::Key_Escape);
         answer(QMessageBox::Yes);
       }},
      {"a second SIGTERM", [](Program &, QDialog *) { ::kill(::getpid(), SIGTERM); }},
  };
  for (const auto &way : ways) {
    SCOPED_TRACE(way.name);
    Program p;
    ASSERT_TRUE(p.up());
    const QString source = p.received(QStringLiteral("film.mkv"), patterned(256 * 1024, 5));
    const QString old = p.mine(QStringLiteral("film.mkv"));
    const QString fresh = p.mine(QStringLiteral("film 2.mkv"));
    ASSERT_TRUE(writeFile(old, "the member's film"));
    ErrorOutput err;
    {
      HeldSyncs stick(p.members.path());
      p.saveAs(source, old);
      QMessageBox *overwrite = qobject_cast<QMessageBox *>(shownWindow(QStringLiteral("Overwrite?")));
      ASSERT_NE(overwrite, nullptr);
      overwrite->button(QMessageBox::Yes)->click();
      p.saveAs(source, fresh);
      ASSERT_TRUE(waitUntil([&] { return stick.waiting() == 1; }));

      ::kill(::getpid(), SIGTERM);
      QDialog *window = nullptr;
      ASSERT_TRUE(waitUntil([&] {
        return (window = qobject_cast<QDialog *>(shownWindow(QStringLiteral("Tavemo: Ending")))) != nullptr;
      }));
      const QString progress = window->findChild<QLabel *>()->text();
      EXPECT_TRUE(progress.contains(QDir::toNativeSeparators(old) + QStringLiteral(": all 256 KB written, waiting for "
                                                                                   "the disk to take it")))
          << progress.toStdString();
      EXPECT_TRUE(progress.contains(QDir::toNativeSeparators(fresh) + QStringLiteral(": waiting for the copy before it")))
          << progress.toStdString();
      EXPECT_TRUE(err.text().contains(QLatin1String("to stop the copies and end now, end Tavemo again (SIGTERM, or "
                                                    "Ctrl+C in the terminal)")))
          << err.text().toStdString();
      bool told = false;
      for (const QLabel *label : window->findChildren<QLabel *>())
        told = told || label->text().contains(QLatin1String("SIGTERM, or Ctrl+C in its terminal"));
      EXPECT_TRUE(told) << "the window does not say how the end is asked again";

      // The stop's wait for a disk that does not answer, far beyond the
      // wait here: the end comes from the stop alone, also for the copy
      // that was waiting behind the held one.
      Clock::setScale(100);
      struct NormalClock {
        ~NormalClock() { Clock::setScale(1); }
      } normal;
      way.stop(p, window);
      ASSERT_TRUE(waitUntil([&] { return p.ended; })) << "the end still waits for the disk";
      EXPECT_EQ(stick.waiting(), 1) << "the copy was not held to the end";
      EXPECT_TRUE(err.text().contains(QLatin1String("stopping the copies and ending now"))) << err.text().toStdString();
      EXPECT_EQ(bytesOf(old), "the member's film");
      EXPECT_FALSE(QFileInfo::exists(fresh));
      EXPECT_EQ(tempFilesIn(p.members.path()), QStringList());
    }
    // The disk lets the copy go: it never takes the name.
    ASSERT_TRUE(waitUntil([] { return CopiesInProgress::instance()->isEmpty(); }));
    EXPECT_EQ(bytesOf(old), "the member's film");
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(tempFilesIn(p.members.path()), QStringList());
    EXPECT_EQ(shownWindow(kNotSaved), nullptr) << "a stopped copy was told as failed";
  }
}
