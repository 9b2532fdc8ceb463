#include "foundation/chatsettings.h"

#include "foundation/autostart.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "foundation/utilities.h"

#include <QDir>

#include <limits>
#include <utility>

const std::array<const char *, ChatSettings::kSoundCount> ChatSettings::kSoundNames = {
    "buddy_online",    "buddy_offline", "channel_message", "channel_chanhost", "private_message_new",
    "private_message", "server_login",  "server_logoff",   "error_message",    "them_deal",
    "them_bet",        "them_check",    "them_fold",       "them_turn",        "them_chat"};

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kSounds = QStringLiteral("Sounds");

using Check = ChatSettings::Check;

struct CheckKey {
  int ChatSettings::*box;
  Check check;
  const char *key;
};

const CheckKey kChecks[] = {
    {&ChatSettings::underline, Check::underline, "underline"},
    {&ChatSettings::bold, Check::bold, "bold"},
    {&ChatSettings::useproxy, Check::useproxy, "useproxy"},
    {&ChatSettings::autologin, Check::autologin, "autologin"},
    {&ChatSettings::autostart, Check::autostart, "autostart"},
    {&ChatSettings::smiles, Check::smiles, "smiles"},
    {&ChatSettings::Play, Check::Play, "Play"},
    {&ChatSettings::ignorepms, Check::ignorepms, "ignorepms"},
    {&ChatSettings::ignoremotd, Check::ignoremotd, "ignoremotd"},
    {&ChatSettings::autojoin, Check::autojoin, "autojoin"},
    {&ChatSettings::autoreconnect, Check::autoreconnect, "autoreconnect"},
    {&ChatSettings::Trans, Check::Trans, "Trans"},
    {&ChatSettings::timestamp, Check::timestamp, "timestamp"},
    {&ChatSettings::Tunnel, Check::Tunnel, "Tunnel"},
    {&ChatSettings::autoaccept, Check::autoaccept, "autoaccept"},
};

// Every key the two writers store, in the order Save Settings writes them;
// the exit writes those marked `atExit`, in the same order. The sound keys
// follow, written by both.
struct StoredKey {
  const char *key;
  bool atExit;
};

const StoredKey kStoredKeys[] = {
    {"color5", true},      {"color6", true},        {"color7", true},      {"color8", true},
    {"color9", true},      {"autologin", true},     {"autojoin", true},    {"Tunnel", true},
    {"smiles", true},      {"ignorepms", true},     {"ignoremotd", true},  {"timestamp", true},
    {"autoaccept", false}, {"Trans", false},        {"autostart", true},   {"autoreconnect", true},
    {"scheme", false},     {"lower_range", false},  {"upper_range", false}, {"color10", true},
    {"underline", true},   {"bold", true},          {"useproxy", true},    {"proxyhost", true},
    {"proxyport", true},   {"serverhost", true},    {"serverport", true},  {"Play", true},
    {"AutoScroll", true},  {"Translevel", false},
};

// Settings outside the settings window, with their first-run values.
struct ServiceKey {
  const char *key;
  const char *fallback;
};
constexpr ServiceKey kTunnelHost{"tunnelhost", "chat.tavemo.net"};
constexpr ServiceKey kHomePage{"homepage", "https://www.tavemo.net/"};
constexpr ServiceKey kWebHost{"webhost", "127.0.0.1"};
constexpr ServiceKey kMediaPlayerPage{"mediaplayerpage", "https://gstreamer.freedesktop.org/download/"};
constexpr const char *kDefaultServerHost = "127.0.0.1";
constexpr ServiceKey kWeatherHost{"weatherhost", "weather.tavemo.net"};
constexpr ServiceKey kWeatherPort{"weatherport", "80"};
constexpr ServiceKey kRadioHost{"radiohost", "radio.tavemo.net"};
constexpr ServiceKey kRadioPort{"radioport", "5680"};

QString readService(const ServiceKey &k) {
  return SettingsStore::read(kGeneral, QLatin1String(k.key), QLatin1String(k.fallback));
}

// A stored port that is no port falls back to the first-run one.
quint16 readServicePort(const ServiceKey &k) {
  bool ok = false;
  const uint port = readService(k).trimmed().toUInt(&ok);
  return ok && port >= 1 && port <= 65535 ? static_cast<quint16>(port) : QByteArray(k.fallback).toUShort();
}

QString read(const QString &key, const QString &fallback) {
  return SettingsStore::read(ChatSettings::sectionOf(key), key, fallback);
}

// A stored value that does not convert, or lies outside its range, falls
// back to the first-run default.
int readInt(const QString &key, int fallback, int low, int high) {
  bool ok = false;
  const qlonglong v = read(key, QString::number(fallback)).trimmed().toLongLong(&ok);
  return ok && v >= low && v <= high ? static_cast<int>(v) : fallback;
}

int readCheck(const QString &key, int fallback) {
  return readInt(key, fallback, 0, 2);
}

qint32 readColour(const QString &key, qint32 fallback) {
  return readInt(key, fallback, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
}

bool readBool(const QString &key, bool fallback) {
  const QString text = read(key, fallback ? QStringLiteral("True") : QStringLiteral("False")).trimmed();
  if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok ? v != 0 : fallback;
}

// Names that would reach outside the scheme folder are no scheme.
bool isPlainFileName(const QString &name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QChar(0));
}

}  // namespace

ChatSettings::ChatSettings(Session *session, ErrorLog *errorLog, QObject *parent)
    : QObject(parent), m_session(session), m_errorLog(errorLog) {
  for (int i = 1; i <= 4; ++i) serverHosts << QStringLiteral("{default server #%1}").arg(i);
  for (int i = 0; i < kSoundCount; ++i) sounds[i] = defaultSound(i);
}

QString ChatSettings::defaultSound(int row) {
  return AppPath(QStringLiteral("sounds/%1.wav").arg(QLatin1String(kSoundNames.at(row))));
}

QString ChatSettings::sectionOf(const QString &key) {
  if (key == QLatin1String("Play") || key.startsWith(QLatin1String("sound_"))) return kSounds;
  return kGeneral;
}

ChatSettings::Check ChatSettings::checkOf(int ChatSettings::*box) {
  for (const CheckKey &c : kChecks)
    if (c.box == box) return c.check;
  Q_UNREACHABLE();
}

void ChatSettings::setCheck(int ChatSettings::*box, int state) {
  if (this->*box == state) return;
  this->*box = state;
  if (box == &ChatSettings::autoreconnect && m_session) m_session->AutoReconnectFlag = (state == 1);
  Q_EMIT checkChanged(checkOf(box), state);
}

QString ChatSettings::defaultServer(int n) {
  return SettingsStore::read(kGeneral, QStringLiteral("defaultserver%1").arg(n),
                             QLatin1String(kDefaultServerHost));
}

QString ChatSettings::tunnelHost() {
  return readService(kTunnelHost);
}

QString ChatSettings::homePage() {
  return readService(kHomePage);
}

QString ChatSettings::webHost() {
  return readService(kWebHost);
}

QString ChatSettings::mediaPlayerPage() {
  return readService(kMediaPlayerPage);
}

QString ChatSettings::weatherHost() {
  return readService(kWeatherHost).trimmed();
}

quint16 ChatSettings::weatherPort() {
  return readServicePort(kWeatherPort);
}

QString ChatSettings::radioHost() {
  return readService(kRadioHost).trimmed();
}

quint16 ChatSettings::radioPort() {
  return readServicePort(kRadioPort);
}

QList<SettingsStore::Entry> ChatSettings::serverEntries(const QString &host, const QString &port) {
  return {{kGeneral, QStringLiteral("serverhost"), host}, {kGeneral, QStringLiteral("serverport"), port}};
}

SettingsStore::Entry ChatSettings::webHostEntry(const QString &hostAndPort) {
  return {kGeneral, QLatin1String(kWebHost.key), hostAndPort};
}

QList<SettingsStore::Entry> ChatSettings::lookupEntries(const QString &host, quint16 port) {
  const QString number = QString::number(port);
  return {{kGeneral, QLatin1String(kWeatherHost.key), host},
          {kGeneral, QLatin1String(kWeatherPort.key), number},
          {kGeneral, QLatin1String(kRadioHost.key), host},
          {kGeneral, QLatin1String(kRadioPort.key), number}};
}

void ChatSettings::setShowAds(bool on) {
  SettingsStore::write(kGeneral, QStringLiteral("ShowAds"), on ? QStringLiteral("True") : QStringLiteral("False"));
}

void ChatSettings::setShowTools(bool on) {
  SettingsStore::write(kGeneral, QStringLiteral("ShowTools"),
                       on ? QStringLiteral("True") : QStringLiteral("False"));
}

bool ChatSettings::showAds() {
  return readBool(QStringLiteral("ShowAds"), true);
}

bool ChatSettings::showTools() {
  return readBool(QStringLiteral("ShowTools"), true);
}

namespace {

QString columnKey(ChatSettings::ColumnList list, int column) {
  const char *prefix = "mailcolumn";
  if (list == ChatSettings::ColumnList::Search) prefix = "Searchcolumn";
  if (list == ChatSettings::ColumnList::Table) prefix = "tablecolumn";
  if (list == ChatSettings::ColumnList::Join) prefix = "Joincolumn";
  return QLatin1String(prefix) + QString::number(column);
}

}  // namespace

std::optional<int> ChatSettings::columnWidth(ColumnList list, int column) {
  bool ok = false;
  const int twips = SettingsStore::read(kGeneral, columnKey(list, column)).toInt(&ok);
  if (!ok || twips < 0) return std::nullopt;
  return twips;
}

void ChatSettings::setColumnWidth(ColumnList list, int column, int twips) {
  SettingsStore::write(kGeneral, columnKey(list, column), QString::number(twips));
}

void ChatSettings::storeNick(const QString &nick) {
  SettingsStore::write(kGeneral, SettingsStore::folderKey(QStringLiteral("nick")), nick);
}

void ChatSettings::setAutoScroll(int value) {
  AutoScroll = qBound(1, value, 16);
  if (m_session) m_session->ScrollThreshold = 16 - AutoScroll;
}

void ChatSettings::LoadSettings() {
  if (m_session) {
    m_session->ReconnectWanted = false;
    m_session->AutoReconnectFlag = true;
  }
  titleText = QStringLiteral("Tavemo Chat Settings: (") + GetWindowsVersionName() + QLatin1Char(')');
  setCheck(&ChatSettings::underline, readCheck(QStringLiteral("underline"), 0));
  setCheck(&ChatSettings::bold, readCheck(QStringLiteral("bold"), 1));

  colors.color5 = readColour(QStringLiteral("color5"), 0xFF8080);
  colors.color6 = readColour(QStringLiteral("color6"), 0xFF0000);
  colors.color7 = readColour(QStringLiteral("color7"), 0x80);
  colors.color8 = readColour(QStringLiteral("color8"), 0xFF);
  colors.color9 = readColour(QStringLiteral("color9"), 0x808080);
  colors.color10 = readColour(QStringLiteral("color10"), 0);

  proxyport = read(QStringLiteral("proxyport"), QStringLiteral("80"));
  proxyhost = read(QStringLiteral("proxyhost"), QString());
  if (!proxyhost.isEmpty()) proxyHosts << proxyhost;

  Translevel = readInt(QStringLiteral("Translevel"), 20, 5, 25);
  transAllowed = GetWindowsVersionCode().toInt() >= 250;
  setCheck(&ChatSettings::Trans, transAllowed ? readCheck(QStringLiteral("Trans"), 0) : 0);

  Q_EMIT menuSettingsLoaded(showAds(), showTools());

  setCheck(&ChatSettings::useproxy, readCheck(QStringLiteral("useproxy"), 0));
  if (m_session) m_session->MyNick = read(SettingsStore::folderKey(QStringLiteral("nick")), QString());
  setCheck(&ChatSettings::autologin, readCheck(QStringLiteral("autologin"), 0));
  setAutoScroll(readInt(QStringLiteral("AutoScroll"), 3, 1, 16));
  if (autologin == 1 && m_session) m_session->AutoLoginPending = true;

  setCheck(&ChatSettings::Play, readCheck(QStringLiteral("Play"), 1));
  Q_EMIT playSoundsMarkChanged(Play == 1);

  setCheck(&ChatSettings::timestamp, readCheck(QStringLiteral("timestamp"), 1));
  setCheck(&ChatSettings::autoaccept, readCheck(QStringLiteral("autoaccept"), 0));
  setCheck(&ChatSettings::autojoin, readCheck(QStringLiteral("autojoin"), 1));
  setCheck(&ChatSettings::autostart, readCheck(QStringLiteral("autostart"), 0));
  setCheck(&ChatSettings::Tunnel, readCheck(QStringLiteral("Tunnel"), 0));

  const QString host = read(QStringLiteral("serverhost"), QStringLiteral("{default server #1}"));
  if (!serverHosts.contains(host, Qt::CaseSensitive)) serverHosts << host;
  serverhost = host;
  serverport = read(QStringLiteral("serverport"), QStringLiteral("{Default Port}"));

  setCheck(&ChatSettings::ignorepms, readCheck(QStringLiteral("ignorepms"), 0));
  setCheck(&ChatSettings::ignoremotd, readCheck(QStringLiteral("ignoremotd"), 0));
  setCheck(&ChatSettings::smiles, readCheck(QStringLiteral("smiles"), 1));
  setCheck(&ChatSettings::autoreconnect, readCheck(QStringLiteral("autoreconnect"), 1));

  lower_range = read(QStringLiteral("lower_range"), QStringLiteral("2000"));
  upper_range = read(QStringLiteral("upper_range"), QStringLiteral("2100"));
  if (m_session) m_session->AutoReconnectFlag = (autoreconnect == 1);

  for (int i = 0; i < kSoundCount; ++i) sounds[i] = read(QStringLiteral("sound_%1").arg(i), defaultSound(i));

  const QString name = read(QStringLiteral("scheme"), QString());
  const QString path = AppPath(QStringLiteral("schemes/") + name + QStringLiteral(".tvq"));
  QByteArray bytes;
  if (isPlainFileName(name) && FileExists(path) && ListFiles::readFile(path, &bytes)) {
    if (const auto loaded = ColorScheme::parse(bytes)) {
      colors = *loaded;
      scheme = name;
      Q_EMIT themeApplyRequested();
    }
  }
  Q_EMIT previewUpdateRequested();
}

QString ChatSettings::storedText(const QString &key) const {
  for (const CheckKey &c : kChecks)
    if (key == QLatin1String(c.key)) return QString::number(this->*(c.box));
  if (key.startsWith(QLatin1String("sound_"))) {
    bool ok = false;
    const int row = key.mid(6).toInt(&ok);
    return ok && row >= 0 && row < kSoundCount ? sounds[row] : QString();
  }
  const std::pair<const char *, qint32> colours[] = {{"color5", colors.color5}, {"color6", colors.color6},
                                                     {"color7", colors.color7}, {"color8", colors.color8},
                                                     {"color9", colors.color9}, {"color10", colors.color10}};
  for (const auto &[name, value] : colours)
    if (key == QLatin1String(name)) return QString::number(value);
  if (key == QLatin1String("proxyhost")) return proxyhost;
  if (key == QLatin1String("proxyport")) return proxyport;
  if (key == QLatin1String("serverhost")) return serverhost;
  if (key == QLatin1String("serverport")) return serverport;
  if (key == QLatin1String("AutoScroll")) return QString::number(AutoScroll);
  if (key == QLatin1String("Translevel")) return QString::number(Translevel);
  if (key == QLatin1String("scheme")) return scheme;
  if (key == QLatin1String("lower_range")) return lower_range;
  if (key == QLatin1String("upper_range")) return upper_range;
  return {};
}

namespace {

QStringList soundKeys() {
  QStringList keys;
  for (int i = 0; i < ChatSettings::kSoundCount; ++i) keys << QStringLiteral("sound_%1").arg(i);
  return keys;
}

}  // namespace

QStringList ChatSettings::saveAllKeys() {
  QStringList keys;
  for (const StoredKey &k : kStoredKeys)
    if (k.atExit) keys << QLatin1String(k.key);
  return keys + soundKeys();
}

QStringList ChatSettings::saveSettingsKeys() {
  QStringList keys;
  for (const StoredKey &k : kStoredKeys) keys << QLatin1String(k.key);
  return keys + soundKeys();
}

bool ChatSettings::writeKeys(const QStringList &keys) {
  QList<SettingsStore::Entry> entries;
  for (const QString &key : keys) entries.append({sectionOf(key), key, storedText(key)});
  // A failure reaches the error log through the store.
  return SettingsStore::writeAll(entries);
}

void ChatSettings::updateRunEntry() {
  if (InIDE()) return;
  QString error;
  const bool ok = autostart == 1 ? AddRunEntry(&error) : RemoveRunEntry(&error);
  if (!ok) reportError(QStringLiteral("The start-up entry could not be updated: ") + error);
}

void ChatSettings::SaveALL() {
  if (m_session) m_session->AutoReconnectFlag = (autoreconnect == 1);
  updateRunEntry();
  writeKeys(saveAllKeys());
  WriteAwayFile();
  WritePerformFile();
  Q_EMIT hideRequested();
}

void ChatSettings::SaveSettings() {
  if (m_session) m_session->AutoReconnectFlag = (autoreconnect == 1);
  updateRunEntry();
  writeKeys(saveSettingsKeys());
  WriteIgnoreFile();
  WriteAwayFile();
  WritePerformFile();
  Q_EMIT hideRequested();
  Q_EMIT themeApplyRequested();
}

void ChatSettings::ReadAwayFile() {
  const QString path = AppPath(QStringLiteral("away.dat"));
  QByteArray bytes;
  if (FileExists(path) && ListFiles::readFile(path, &bytes)) AwayMessages += ListFiles::parseAway(bytes);
}

void ChatSettings::AddDefaultAwayMessages() {
  if (!AwayMessages.isEmpty()) return;
  AwayMessages.append(
      {QStringLiteral("Default Away Message.."), QStringLiteral("I'm away from they computer.")});
  AwayMessages.append({QStringLiteral("Playing a Game.."), QStringLiteral("I'm playing a game right now.")});
}

void ChatSettings::ReadPerformFile() {
  const QString path = AppPath(QStringLiteral("perform.dat"));
  QByteArray bytes;
  if (!FileExists(path) || !ListFiles::readFile(path, &bytes)) return;
  PerformList.clear();
  ListFiles::mergePerform(bytes, PerformList);
}

void ChatSettings::ReadIgnoreFile() {
  const QString path = AppPath(QStringLiteral("ignore.dat"));
  QByteArray bytes;
  if (!FileExists(path) || !ListFiles::readFile(path, &bytes)) return;
  IgnoreList = ListFiles::parseIgnore(bytes);
}

bool ChatSettings::WriteAwayFile() {
  return writeList(QStringLiteral("away.dat"), ListFiles::awayItems(AwayMessages));
}

bool ChatSettings::WritePerformFile() {
  return writeList(QStringLiteral("perform.dat"), PerformList);
}

bool ChatSettings::WriteIgnoreFile() {
  return writeList(QStringLiteral("ignore.dat"), IgnoreList);
}

bool ChatSettings::writeList(const QString &name, const QStringList &items) {
  QString error;
  if (ListFiles::writeFile(AppPath(name), items, &error)) return true;
  reportError(QStringLiteral("Could not write %1: %2").arg(name, error));
  return false;
}

void ChatSettings::reportError(const QString &message) {
  if (m_errorLog) m_errorLog->ShowErrorLog(message, QString());
}
