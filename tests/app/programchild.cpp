// tavemo-testchild: the program, or one of its writers, in a process of its
// own, for the tests that end a run as the member's system does: killed
// mid-way through a write, ended by a signal, or ended while the keyring
// still owes an answer. The test gives it its folders through the
// environment (TAVEMO_HOME or XDG_*), as the program gets them.
//
//   tavemo-testchild write KIND   one write of that kind ("saved-copy": a
//                                 received file saved elsewhere through the
//                                 conversation window); TAVEMO_KILL_AT
//                                 ("sync:N", "rename:N", "midway") kills it
//                                 there; prints "done" when it was not killed
//   tavemo-testchild away TEXT    the program; the first away text is changed
//                                 to TEXT in the settings window, then "ready";
//                                 it runs until its exit path ends it
//   tavemo-testchild keyring-late the program with the desktop keyring signs
//                                 Alice on at a server of its own, prints each
//                                 error-log entry as "log: ...", and ends
//                                 through its exit path (SIGTERM) once the
//                                 keyring's deadline has passed
//   tavemo-testchild copy-then-exit FOLDER
//                                 a copy over FOLDER/disk/target.bin on a disk
//                                 that takes a second a MiB, under way; then
//                                 "ready" and the process's exit, as Qt ends it
//                                 when the display goes
//   tavemo-testchild pictures     the program at its login window with four
//                                 pictures in a conversation, the first
//                                 being decoded for minutes, the others
//                                 queued, each holding its kept bytes; then
//                                 "ready"; "exit" on its input is the login
//                                 window's Exit

#include "app/startup.h"
#include "app/windowregistry.h"
#include "connection/secretstore.h"
#include "connection/sender.h"
#include "connection/windows/chatlogin.h"
#include "directconnect/captureselection.h"
#include "directconnect/directconnection.h"
#include "directconnect/fileframe.h"
#include "directconnect/filereceiver.h"
#include "directconnect/pmlines.h"
#include "directconnect/screenshotfile.h"
#include "directconnect/testpictures.h"
#include "foundation/autostart.h"
#include "foundation/chatsettings.h"
#include "foundation/downloadserver.h"
#include "foundation/errorlog.h"
#include "foundation/keptfile.h"
#include "foundation/installerdownload.h"
#include "foundation/listfiles.h"
#include "foundation/schemefiles.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "foundation/shippedfile.h"
#include "foundation/version.h"
#include "foundation/wholefile.h"
#include "foundation/copiesinprogress.h"
#include "foundation/windows/chatconfig.h"
#include "privatemessages/windows/chatpm.h"
#include "support/failingwrites.h"
#include "support/scriptedserver.h"
#include "support/testhelpers.h"
#include "support/ui/decoderprocess.h"
#include "support/ui/savefileas.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {

void say(const QString &line) {
  std::fputs(qPrintable(line + u'\n'), stdout);
  std::fflush(stdout);
}

bool midway() {
  return qgetenv("TAVEMO_KILL_AT") == "midway";
}

void killNow() {
  ::kill(::getpid(), SIGKILL);
}

// Arms the kill the test asked for, counting the steps on files under
// `folder` (every file when empty); "midway" is the writer's own.
void armKill(const QString &folder = {}) {
  const QList<QByteArray> at = qgetenv("TAVEMO_KILL_AT").split(':');
  if (at.size() != 2) return;
  const int count = at[1].toInt();
  if (at[0] == "sync") KillAt::arm(KillAt::Step::Sync, count, folder);
  if (at[0] == "rename") KillAt::arm(KillAt::Step::Rename, count, folder);
}

QStringList lines(int count) {
  QStringList out;
  for (int i = 0; i < count; ++i) out << QStringLiteral("line %1, long enough to take a page of its own").arg(i);
  return out;
}

bool receive() {
  constexpr int kTag = 20;
  FileReceiver receiver;
  receiver.setFolder(AppPath(QStringLiteral("downloaded")));
  receiver.setPacketTag(kTag);
  std::optional<bool> stored;
  QObject::connect(&receiver, &FileReceiver::fileReceived, [&] { stored = true; });
  QObject::connect(&receiver, &FileReceiver::storeFailed, [&] { stored = false; });
  const QByteArray bytes(400 * 1024, 'p');
  const QByteArray frame =
      *fileframe::head(QStringLiteral("photo.jpg"), bytes.size(), kTag) + bytes + fileframe::kTrailer.toByteArray();
  receiver.feed(QByteArrayView(frame).first(frame.size() / 2));
  if (midway()) killNow();
  receiver.feed(QByteArrayView(frame).sliced(frame.size() / 2));
  return waitUntil([&] { return stored.has_value(); }) && *stored;
}

bool screenshot() {
  const auto image = testpictures::make(320, 200, testpictures::screen);
  QObject context;
  std::optional<bool> written;
  // A new name each time, as the capture window takes it.
  const QDir folder(AppPath(QStringLiteral("downloaded")));
  folder.mkpath(QStringLiteral("."));
  const QString name =
      ScreenshotName(QStringLiteral("Bob"), [&](const QString &n) { return QFileInfo::exists(folder.filePath(n)); });
  WriteScreenshot(*image, folder.filePath(name), &context, [&](bool ok) { written = ok; });
  return waitUntil([&] { return written.has_value(); }) && *written;
}

bool installer() {
  const QByteArray body = installerBytes(300 * 1024);
  DownloadServer server;
  server.script("/setup.exe", {{httpReply("HTTP/1.1 200 OK", {"Content-Length: 307200", "Connection: close"}),
                                body.left(100 * 1024), body.mid(100 * 1024)}});
  InstallerDownload download;
  if (midway())
    QObject::connect(&download, &InstallerDownload::progress, [](qint64 received, qint64 total) {
      if (received > 0 && received < total) killNow();
    });
  download.start(server.url(QStringLiteral("/setup.exe")), AppPath(QStringLiteral("tavemo_install.exe")));
  return waitUntil([&] { return !download.isRunning(); }, 20000) &&
         download.state() == InstallerDownload::State::Complete;
}

// The member saves a received file into a folder of his own ("elsewhere"
// in the data folder, where the program keeps nothing) through the
// conversation window the program makes.
bool savedCopy() {
  Session session;
  ErrorLog log;
  ChatSettings settings{&session, &log};
  RecordingSender sender;
  WindowRegistry windows{WindowRegistry::Services{&session, &settings, &log, nullptr, nullptr, &sender}};
  ChatPM *pm = windows.pm();
  pm->OpenPMTab(QStringLiteral("Ann"));
  const int slot = pm->selectedSlot();
  const QByteArray bytes(2 * 1024 * 1024, 'f');
  const QString source = AppPath(QStringLiteral("downloaded/film.mkv"));
  const QString chosen = AppPath(QStringLiteral("elsewhere/film.mkv"));
  QDir().mkpath(QFileInfo(source).path());
  QDir().mkpath(QFileInfo(chosen).path());
  QFile::remove(chosen);
  {
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
  }
  Q_EMIT pm->link(slot)->lineAdded(
      pmline::receivedFile(QStringLiteral("Ann"), source, QStringLiteral("film.mkv"), {}));
  QFileDialog *dialog = askSaveFileAs(pm, slot, source);
  if (!dialog) return false;
  // The kill counts the copy's own steps (the copy and the note of its
  // folder, both in the data folder), not the dialog's history that Qt
  // writes as the dialog goes, on this thread while the copy runs on its own.
  armKill(AppPath(QStringLiteral(".")));
  Q_EMIT dialog->fileSelected(chosen);
  dialog->close();
  return waitUntil(
             [&] { return QFileInfo(chosen).size() == bytes.size() || pm->findChild<QMessageBox *>(); }) &&
         QFileInfo(chosen).size() == bytes.size();
}

int write(const QString &kind) {
  if (kind != QLatin1String("saved-copy")) armKill();
  bool ok = false;
  QString error;
  if (kind == QLatin1String("settings")) {
    QList<SettingsStore::Entry> entries;
    for (const QString &key : lines(60)) entries.append({QStringLiteral("General"), key.left(8), key});
    ok = SettingsStore::writeAll(entries);
  } else if (kind == QLatin1String("list")) {
    ok = ListFiles::writeFile(AppPath(QStringLiteral("away.dat")), lines(60), &error);
  } else if (kind == QLatin1String("scheme")) {
    ColorScheme scheme;
    scheme.color5 = 0x123456;
    ok = SchemeFiles::save(QStringLiteral("Night"), scheme, &error);
  } else if (kind == QLatin1String("startup-entry")) {
    ok = AddRunEntry(&error);
  } else if (kind == QLatin1String("smiley")) {
    ok = WriteShippedFile(AppPath(QStringLiteral("smiles/101.gif")), QByteArray("GIF89a") + QByteArray(3000, 'g'));
  } else if (kind == QLatin1String("received")) {
    ok = receive();
  } else if (kind == QLatin1String("screenshot")) {
    ok = screenshot();
  } else if (kind == QLatin1String("installer")) {
    ok = installer();
  } else if (kind == QLatin1String("saved-copy")) {
    ok = savedCopy();
  } else {
    say(QStringLiteral("unknown kind ") + kind);
    return 2;
  }
  say(ok ? QStringLiteral("done") : QStringLiteral("failed ") + error);
  return ok ? 0 : 1;
}

// The program as main() runs it, with the given keyring (none: the desktop's).
struct Program {
  Startup startup;
  bool ended = false;

  explicit Program(SecretStore *secrets) {
    startup.setMediaProbe([] { return true; });
    if (secrets) startup.setSecretStore(secrets);
    QObject::connect(&startup, &Startup::ended, [this] { ended = true; });
    QObject::connect(&startup, &Startup::ended, qApp, &QCoreApplication::exit, Qt::QueuedConnection);
    startup.Main();
  }
};

int away(const QString &text) {
  MemorySecretStore secrets;
  Program program(&secrets);
  if (!waitUntil([&] { return program.startup.loginWindow() && program.startup.loginWindow()->isVisible(); }))
    return 1;
  program.startup.ShowConfigPage(7);
  ChatConfig *config = program.startup.configWindow();
  auto *edit = config ? config->findChild<QPlainTextEdit *>(QStringLiteral("Text2")) : nullptr;
  auto *save = config ? config->findChild<QPushButton *>(QStringLiteral("Command11")) : nullptr;
  if (!edit || !save) return 1;
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
  save->click();
  config->close();
  say(QStringLiteral("ready"));
  return QApplication::exec();
}

int keyringLate() {
  ScriptedServer server;
  SettingsStore::write(QStringLiteral("General"), QStringLiteral("serverport"), QString::number(server.port()));
  Program program(nullptr);
  QObject::connect(&program.startup.errorLog(), &ErrorLog::entryAdded,
                   [](const QString &entry) { say(QStringLiteral("log: ") + entry.simplified()); });
  ChatLogin *login = program.startup.loginWindow();
  if (!login || !waitUntil([&] { return login->accounts().find(QStringLiteral("Alice")) == 0; })) return 1;
  login->loginButton()->click();
  if (!server.expectNext(1, 4, ClientVersionText().toLatin1())) return 1;
  server.send(1, 4, "Please log in.");
  if (!server.expectNext(1, 1, "Alice:alice-pass")) return 1;
  server.send(1, 1, "Alice");
  server.send(1, 5, "<body>ad</body>");
  if (!server.expectNext(1, 5, "OK")) return 1;
  server.send(1, 6, "True;False;0;1;5;-1;False");
  if (!waitUntil([&] { return program.startup.session().LoggedIn; })) return 1;
  // The keyring's deadline for the save at the login, and a little more.
  QTest::qWait(KeychainSecretStore::kTimeoutMs + 1000);
  ::kill(::getpid(), SIGTERM);
  return waitUntil([&] { return program.ended; }) ? 0 : 1;
}

int copyThenExit(const QString &folder) {
  const QString disk = folder + QStringLiteral("/disk");
  QDir().mkpath(disk);
  QFile source(folder + QStringLiteral("/source.bin"));
  if (!source.open(QIODevice::WriteOnly) || source.write(QByteArray(32 * 1024 * 1024, 'n')) != 32 * 1024 * 1024)
    return 1;
  source.close();
  if (!WriteWholeFile(disk + QStringLiteral("/target.bin"), "old")) return 1;
  SlowDisk slow(disk, 1000, 1024 * 1024);
  CopyWholeFileInBackground(source.fileName(), disk + QStringLiteral("/target.bin"), qApp, nullptr);
  const auto control = CopiesInProgress::instance()->copies().value(0).control;
  if (!control || !waitUntil([&] { return control->copied() > 0; }, 60000)) return 1;
  say(QStringLiteral("ready"));
  std::exit(1);
}

int pictures() {
  MemorySecretStore secrets;
  Program program(&secrets);
  if (!waitUntil([&] { return program.startup.loginWindow() && program.startup.loginWindow()->isVisible(); }))
    return 1;
  ChatLogin *login = program.startup.loginWindow();
  if (!program.startup.windows()) return 1;
  ChatPM *pm = program.startup.windows()->pm();
  pm->OpenPMTab(QStringLiteral("Ann"));
  const int slot = pm->selectedSlot();
  const QString folder = AppPath(QStringLiteral("downloaded"));
  QDir().mkpath(folder);
  QString slowKept;
  const auto line = [&](const QString &name, const QByteArray &bytes) {
    QFile file(folder + u'/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
    file.close();
    PmLine l = pmline::receivedFile(QStringLiteral("Ann"), file.fileName(), name, {});
    l.kept = KeptFile::keep(file.fileName());
    if (!l.kept) return false;
    if (slowKept.isEmpty()) slowKept = l.kept->path();
    Q_EMIT pm->link(slot)->lineAdded(l);
    return true;
  };
  if (!line(QStringLiteral("slow.jpg"), withEmptyScans(100000))) return 1;
  for (int i = 0; i < 3; ++i)
    if (!line(QStringLiteral("queued %1.jpg").arg(i), withEmptyScans(1000))) return 1;
  if (!decoderReading(slowKept)) return 1;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, login, [&input, login] {
    char said[16] = {};
    if (::read(STDIN_FILENO, said, sizeof said - 1) <= 0 || QByteArray(said).trimmed() == "exit") {
      input.setEnabled(false);
      Q_EMIT login->exitRequested();
    }
  });
  say(QStringLiteral("ready"));
  return QApplication::exec();
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Tavemo"));
  QApplication::setApplicationName(QStringLiteral("Tavemo"));
  QApplication::setQuitOnLastWindowClosed(false);
  const QStringList args = QApplication::arguments();
  const QString mode = args.value(1);
  if (mode == QLatin1String("write")) return write(args.value(2));
  if (mode == QLatin1String("away")) return away(args.value(2));
  if (mode == QLatin1String("keyring-late")) return keyringLate();
  if (mode == QLatin1String("pictures")) return pictures();
  if (mode == QLatin1String("copy-then-exit")) return copyThenExit(args.value(2));
  say(QStringLiteral("usage: tavemo-testchild write KIND | away TEXT | keyring-late | pictures | copy-then-exit FOLDER"));
  return 2;
}
