#pragma once

#include "foundation/colorscheme.h"
#include "foundation/listfiles.h"
#include "foundation/settingsstore.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class ErrorLog;
class Session;

// Every setting of the program for one run: loaded once at start-up, changed
// live by the settings window and other windows, written by the two writers
// (the settings window's Save Settings and SaveALL at exit). Check-box
// settings hold the box state (0 off, 1 on, 2 greyed).
class ChatSettings : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSoundCount = 15;
  static const std::array<const char *, kSoundCount> kSoundNames;

  // The check boxes, named as their keys.
  enum class Check {
    underline,
    bold,
    useproxy,
    autologin,
    autostart,
    smiles,
    Play,
    ignorepms,
    ignoremotd,
    autojoin,
    autoreconnect,
    Trans,
    timestamp,
    Tunnel,
    autoaccept,
  };
  Q_ENUM(Check)
  static Check checkOf(int ChatSettings::*box);

  // Either may be null (tests): then the globals or the error log are skipped.
  explicit ChatSettings(Session *session, ErrorLog *errorLog, QObject *parent = nullptr);

  // Check boxes, by their keys.
  int underline = 0;
  int bold = 1;
  int useproxy = 0;
  int autologin = 0;
  int autostart = 0;
  int smiles = 1;
  int Play = 1;
  int ignorepms = 0;
  int ignoremotd = 0;
  int autojoin = 1;
  int autoreconnect = 1;
  int Trans = 0;
  int timestamp = 1;
  int Tunnel = 0;
  int autoaccept = 0;
  // Whether the transparency box may be ticked on this system.
  bool transAllowed = true;

  // Sliders.
  int Translevel = 5;  // 5 to 25; opacity = value x 10
  int AutoScroll = 3;  // 1 to 16

  // Texts and the lists of their combo boxes.
  QString proxyport = QStringLiteral("80");
  QString proxyhost;
  QStringList proxyHosts;
  QString serverhost = QStringLiteral("{default server #1}");
  QStringList serverHosts;
  QString serverport = QStringLiteral("{Default Port}");
  QStringList serverPorts{QStringLiteral("{Default Port}")};
  QString lower_range = QStringLiteral("2000");
  QString upper_range = QStringLiteral("2100");

  // The theme; color5 to color10 are settings keys of their own.
  ColorScheme colors;
  // Name of the current scheme file; "Title Text" until one is loaded.
  QString scheme = QStringLiteral("Title Text");
  // The settings window's heading.
  QString titleText = QStringLiteral("Tavemo Chat Settings.");

  // Sound file of each event, or "x-Disabled-x".
  std::array<QString, kSoundCount> sounds;

  QStringList IgnoreList;
  QStringList PerformList{QStringLiteral("/join tavemo general chat")};
  QList<AwayMessage> AwayMessages;

  // Sets a check box; when its state changes the change handler runs.
  void setCheck(int ChatSettings::*box, int state);
  // Sets the auto-scroll slider and the scroll threshold that follows it.
  void setAutoScroll(int value);

  void LoadSettings();
  // At exit: most keys, "away.dat" and "perform.dat"; then the window hides.
  void SaveALL();
  // The Save Settings button: every key and all three files.
  void SaveSettings();

  // Start-up reading of the list files (missing files change nothing).
  void ReadAwayFile();
  void AddDefaultAwayMessages();  // only when no away message was read
  void ReadPerformFile();
  void ReadIgnoreFile();

  // Rewrite one list file whole; a failure leaves the old file and an
  // error-log entry.
  bool WriteAwayFile();
  bool WritePerformFile();
  bool WriteIgnoreFile();

  // The text a writer stores for a key ("sound_3" included).
  QString storedText(const QString &key) const;
  static QString sectionOf(const QString &key);
  static QString defaultSound(int row);
  // The keys each writer stores, in order.
  static QStringList saveAllKeys();
  static QStringList saveSettingsKeys();

  // Addresses of the service the settings window does not show, each with
  // its first-run default. Read when used, so a changed store counts at
  // the next use.
  static QString defaultServer(int n);  // the host "{default server #n}" stands for, 1 to 4
  static QString tunnelHost();          // the server a proxy is asked to reach
  static QString homePage();            // the login window's "Homepage.."
  static QString webHost();             // where the help and news pages live
  static QString mediaPlayerPage();     // where to get a media player
  // The servers the rooms' "/weather" and "/radio" lookups ask, each with
  // its port ("weather.tavemo.net" 80 and "radio.tavemo.net" 5680 at first).
  static QString weatherHost();
  static quint16 weatherPort();
  static QString radioHost();
  static quint16 radioPort();
  // The entries that point a data folder at one server, for tools that
  // prepare one.
  static QList<SettingsStore::Entry> serverEntries(const QString &host, const QString &port);
  // The entry that points it at a web host ("host" or "host:port") for the
  // help, news and ads pages.
  static SettingsStore::Entry webHostEntry(const QString &hostAndPort);
  // The entries that send the weather and radio look-ups to one host.
  static QList<SettingsStore::Entry> lookupEntries(const QString &host, quint16 port);

  // Written at once: the main window's switches and the nick the server
  // confirmed (kept per data folder).
  static void setShowAds(bool on);
  static void setShowTools(bool on);
  static bool showAds();
  static bool showTools();
  static void storeNick(const QString &nick);

  // List-view column widths in twips (section "General"), column from 1.
  enum class ColumnList { Search, Mail, Table, Join };
  static std::optional<int> columnWidth(ColumnList list, int column);
  static void setColumnWidth(ColumnList list, int column, int twips);

 Q_SIGNALS:
  // The change handler of a check box after its state changed.
  void checkChanged(ChatSettings::Check box, int state);
  // The main window's menu marks: ads and toolbar shown, sounds on.
  void menuSettingsLoaded(bool showAds, bool showTools);
  void playSoundsMarkChanged(bool on);
  // A scheme was loaded: re-apply the theme to every window.
  void themeApplyRequested();
  // The nick preview needs a refresh.
  void previewUpdateRequested();
  // A writer finished: the settings window hides and its menu mark clears.
  void hideRequested();

 private:
  bool writeKeys(const QStringList &keys);
  void updateRunEntry();
  bool writeList(const QString &name, const QStringList &items);
  void reportError(const QString &message);

  Session *m_session;
  ErrorLog *m_errorLog;
};
