#include "app/startup.h"

#include "app/connectionparts.h"
#include "app/windowregistry.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "foundation/chatsettings.h"
#include "foundation/copiesinprogress.h"
#include "foundation/eventsounds.h"
#include "foundation/fontfaces.h"
#include "foundation/linkpolicy.h"
#include "foundation/manifest.h"
#include "foundation/mediaprobe.h"
#include "foundation/settingsstore.h"
#include "foundation/smileyfiles.h"
#include "foundation/stalesaves.h"
#include "foundation/utilities.h"
#include "foundation/windows/chatconfig.h"
#include "foundation/windows/chaterror.h"
#include "foundation/windows/copiesatend.h"
#include "foundation/windows/copyfailure.h"
#include "foundation/windows/firstpaint.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/pluginsoundplayer.h"
#include "mainwindow/windows/chatmain.h"
#include "privatemessages/windows/chatpm.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QUrl>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

// The first IPv4 address of an interface that is up, loopback aside. Read
// from the system directly: the network library's interface listing would
// page in a good part of it for this one line.
QString localAddressText() {
  QString found = QStringLiteral("127.0.0.1");
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP)) continue;
    const in_addr address = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr;
    if ((ntohl(address.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address, text, sizeof text)) {
      found = QString::fromLatin1(text);
      break;
    }
  }
  freeifaddrs(list);
  return found;
}

}  // namespace

Startup::Startup(QObject *parent) : QObject(parent), m_mediaProbe(&MediaPlayerInstalled) {}

Startup::~Startup() {
  SettingsStore::setFailureReport({});
  delete m_question;
  // Windows first: they send through the connection.
  m_windows.reset();
  m_net.reset();
}

ChatConfig *Startup::configWindow() const {
  return m_windows ? m_windows->config() : nullptr;
}

ChatMain *Startup::mainWindow() const {
  return m_windows ? m_windows->main() : nullptr;
}

ChatLogin *Startup::loginWindow() const {
  return m_windows ? m_windows->loadedLogin() : nullptr;
}

QMessageBox *Startup::ask(const QString &title, const QString &text, bool questionIcon) {
  m_question = OpenBox(questionIcon ? QMessageBox::Question : QMessageBox::NoIcon, title, text,
                       QMessageBox::Yes | QMessageBox::No);
  return m_question;
}

void Startup::Main() {
  // The sanitiser keeps the font faces the machine has: asked at the first
  // face a line names.
  fontfaces::SetMachineFamilies([] { return QFontDatabase::families(); });
  if (!m_mediaProbe()) {
    QMessageBox *box =
        ask(QStringLiteral("Quillmo Error: 123"),
            QStringLiteral(
                "Quillmo requires that you have a newer version of Windows Media Player installed on your "
                "system in order to run. Would you like to be taken to the Microsoft Windows Media Player "
                "download site now?"),
            false);
    WhenBoxCloses(box, this, [this](QMessageBox::StandardButton answer) {
      if (answer == QMessageBox::Yes) {
        const QUrl page(ChatSettings::mediaPlayerPage());
        if (IsWebAddress(page)) QDesktopServices::openUrl(page);
      }
      Q_EMIT ended(0);
    });
    return;
  }
#ifdef Q_OS_WIN
  if (!InIDE() && WriteManifest(ManifestPath()) == ManifestResult::Written) {
    Q_EMIT ended(0);
    return;
  }
#endif
  m_session.FloodLimit = 5;
  checkSingleInstance();
}

void Startup::checkSingleInstance() {
  if (m_instance.tryAcquire()) {
    createWindows();
    return;
  }
  QMessageBox *box = ask(QStringLiteral("Tavemo Client Already running!"),
                         QStringLiteral("Tavemo Chat Client is already running...\r\n"
                                        "Would you like to open another Tavemo Chat Client?"),
                         true);
  connect(box, &QMessageBox::finished, this, [this, box] {
    if (box->result() == QMessageBox::Yes)
      createWindows();
    else
      Q_EMIT ended(0);
  });
  box->open();
}

void Startup::createWindows() {
  m_session.PacketTag = 20;
  // Before anything reads or writes the files they belong to.
  StaleSaves::removeLeftovers(QDateTime::currentDateTime());
  SettingsStore::setFailureReport([this](const QString &message) { m_errorLog.ShowErrorLog(message); });
  // The settings exist, with their first-run values, before the main window.
  m_settings = std::make_unique<ChatSettings>(&m_session, &m_errorLog);
  m_sounds = std::make_unique<EventSounds>(m_settings.get(), std::make_unique<PluginSoundPlayer>());
  EventSounds::setCurrent(m_sounds.get());
  connect(&m_errorLog, &ErrorLog::soundRequested, m_sounds.get(), &EventSounds::PlayEventSound);
  m_net = std::make_unique<ConnectionParts>(&m_session, &m_errorLog, m_settings.get(), m_secretStore);
  // The keyring is reached once the login window is on screen.
  m_net->secrets()->hold();
  m_windows = std::make_unique<WindowRegistry>(WindowRegistry::Services{
      &m_session, m_settings.get(), &m_errorLog, m_sounds.get(), m_net->secrets(), &m_net->link});
  // The settings window is made when it is first opened, the main window
  // when it is first needed: the settings themselves live in m_settings.

  makeFolder(QStringLiteral("smiles"));
  makeFolder(QStringLiteral("downloaded"));

  m_settings->LoadSettings();
  readListFiles();
  showLogin();
}

// The main window is made when a connection starts or the tray icon is first
// clicked (or by whatever else first needs it) and stays hidden until a
// login; it is finished here.
void Startup::mainMade(ChatMain *main) {
  connect(m_settings.get(), &ChatSettings::menuSettingsLoaded, main, &ChatMain::ApplyMenuSettings);
  connect(m_settings.get(), &ChatSettings::playSoundsMarkChanged, main, &ChatMain::SetPlaySoundsMark);
  connect(m_sounds.get(), &EventSounds::playSoundsMarkChanged, main, &ChatMain::SetPlaySoundsMark);
  connect(main, &ChatMain::configPageRequested, this, &Startup::ShowConfigPage);
  main->SetOnlineMenus(false);
  main->ApplyMenuSettings(m_settings->showAds(), m_settings->showTools());
  main->SetPlaySoundsMark(m_settings->Play == 1);
  writeSmileyFiles(main);
  main->BuildAwayMenus(m_settings->AwayMessages);
}

void Startup::ShowConfigPage(int page) {
  if (m_windows) m_windows->config()->ShowConfigPage(page);
}

void Startup::makeFolder(const QString &name) {
  const QString path = AppPath(name);
  if (QFileInfo::exists(path)) return;
  if (!QDir().mkpath(path)) m_errorLog.ShowErrorLog(QStringLiteral("Could not create the folder ") + path);
}

void Startup::writeSmileyFiles(ChatMain *main) {
  for (int id = Smileys::kFirstId; id <= Smileys::kLastId; ++id) {
    const QString path = Smileys::path(id);
    if (FileExists(path)) continue;
    int number = 0;
    QString error;
    if (BuildFileFromResource(path, id, &number, &error).isEmpty()) {
      OpenBox(QMessageBox::Critical, QStringLiteral("Warning"), BuildFileFromResourceWarning(number, error));
    }
  }
  // Every id takes its place, so image n stays the picture of code ";n"
  // even when a file is missing.
  for (int id = Smileys::kFirstId; id <= Smileys::kLastId; ++id) {
    const QString path = Smileys::path(id);
    main->AddSmileyImage(FileExists(path) ? path : QString());
  }
}

void Startup::readListFiles() {
  m_settings->ReadAwayFile();
  m_settings->AddDefaultAwayMessages();
  m_settings->ReadPerformFile();
  m_settings->ReadIgnoreFile();
}

void Startup::showLogin() {
  m_net->wire(*m_windows);
  connect(m_net->life.get(), &ConnectionLife::ended, this, &Startup::endAfterCopies);
  m_windows->whenMainMade([this](ChatMain *main) { mainMade(main); });
  m_windows->tray()->ShowTrayImage(2);
  ChatLogin *login = m_windows->login();
  login->show();
  AfterFirstPaint(login, this, [this] { afterFirstPaint(); });
  Q_EMIT started();
}

void Startup::endAfterCopies(int exitCode) {
  if (m_ending) {
    m_ending->askedAgain();
    return;
  }
  if (CopiesInProgress::instance()->isEmpty()) {
    Q_EMIT ended(exitCode);
    return;
  }
  leaveScreen();
  m_ending = new CopiesAtEnd([this, exitCode] { Q_EMIT ended(exitCode); }, this);
}

// The session is over while the end waits for copies: its windows go with
// it, and only what the end waits for stays on screen (its own window, and
// the boxes of copies that failed).
void Startup::leaveScreen() {
  if (m_windows)
    if (ChatPM *pm = m_windows->loadedPM()) pm->EndLinks();
  const QList<QMessageBox *> failures = OpenCopyFailures();
  for (QWidget *window : QApplication::topLevelWidgets()) {
    const auto *box = qobject_cast<QMessageBox *>(window);
    if (window->isVisible() && !(box && failures.contains(box))) window->hide();
  }
}

void Startup::afterFirstPaint() {
  m_net->secrets()->release();
  for (const QString &path : WriteDefaultSounds())
    m_errorLog.ShowErrorLog(QStringLiteral("Could not write the sound ") + path);
  m_sounds->loadRows();
  m_session.LocalAddress = localAddressText();
  m_windows->tray()->LoadTray();
}
