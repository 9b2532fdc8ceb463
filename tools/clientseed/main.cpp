// tavemo-seed: points a client data folder at a server and, when the folder
// has no saved account yet, gives it the first ones. Used by the run command.

#include "connection/savedaccounts.h"
#include "foundation/chatsettings.h"
#include "foundation/settingsstore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

// Checks every option it validates before touching the disk, then creates the folder, names it in
// TAVEMO_HOME and hands all the settings to the store in one writeAll call. The entries are
// gathered in a list first: the server, then the optional web and look-up hosts, then the accounts
// if the store has none. It returns 2 for bad arguments, 1 when the folder or the settings cannot
// be written, and 0 on success.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tavemo-seed"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Prepares a Tavemo data folder (TAVEMO_HOME) for a development server.\n"
                     "The server address is written every time; the accounts only into a folder\n"
                     "that has none saved yet. No password is stored."));
  parser.addHelpOption();
  const QCommandLineOption homeOption(QStringLiteral("home"), QStringLiteral("The client's data folder."),
                                      QStringLiteral("folder"));
  const QCommandLineOption hostOption(QStringLiteral("host"), QStringLiteral("Server host."),
                                      QStringLiteral("host"), QStringLiteral("127.0.0.1"));
  const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Server port."),
                                      QStringLiteral("port"), QStringLiteral("5678"));
  // Has no default value, so without the option values() gives an empty list and no account entry
  // is made.
  const QCommandLineOption accountOption(QStringLiteral("account"),
                                         QStringLiteral("A saved account, in order (repeatable)."),
                                         QStringLiteral("nick"));
  const QCommandLineOption webOption(QStringLiteral("webhost"),
                                     QStringLiteral("Where the help, news and ads pages are (host:port)."),
                                     QStringLiteral("host"));
  const QCommandLineOption lookupsOption(
      QStringLiteral("lookups"), QStringLiteral("Where the weather and radio look-ups go (host:port)."),
      QStringLiteral("host:port"));
  parser.addOptions({homeOption, hostOption, portOption, accountOption, webOption, lookupsOption});
  // Ends the program itself after --help or on an unknown option, so the code below sees known
  // options only.
  parser.process(app);

  QTextStream err(stderr);
  const QString home = parser.value(homeOption);
  if (home.isEmpty()) {
    err << "tavemo-seed: --home is required\n";
    return 2;
  }
  bool ok = false;
  // Text such as "abc" or "-1" clears ok, while 0 and 65536 convert well and are caught by the
  // range check.
  const uint port = parser.value(portOption).toUInt(&ok);
  if (!ok || port == 0 || port > 65535) {
    err << "tavemo-seed: bad port " << parser.value(portOption) << '\n';
    return 2;
  }
  QString lookupHost;
  // Zero also means that no look-up address was given. A given port can't be 0, so the test before
  // the entries are appended needs no separate flag.
  quint16 lookupPort = 0;
  if (parser.isSet(lookupsOption)) {
    const QString value = parser.value(lookupsOption);
    // Splits at the last colon, so a host may contain colons itself: "::1:80" gives host "::1" and
    // port 80.
    const qsizetype colon = value.lastIndexOf(u':');
    // With no colon, or one at the very start, nothing is converted and ok keeps its earlier
    // value. That is why the check below tests colon as well as ok.
    const uint p = colon > 0 ? value.mid(colon + 1).toUInt(&ok) : 0;
    if (colon <= 0 || !ok || p == 0 || p > 65535) {
      err << "tavemo-seed: bad look-up address " << value << '\n';
      return 2;
    }
    lookupHost = value.left(colon);
    lookupPort = static_cast<quint16>(p);
  }
  QList<SavedAccount> rows;
  for (const QString &nick : parser.values(accountOption)) {
    // One bad name ends the run before the folder is created, so a partial list is never saved.
    if (nick.isEmpty() || !savedaccounts::isStorableText(nick) || savedaccounts::isPlaceholder(nick)) {
      err << "tavemo-seed: bad account name\n";
      return 2;
    }
    // The second field stays empty, in line with the help text's promise that no password is
    // stored.
    rows.append({nick, QString()});
  }
  // Also succeeds when the folder is already there, so the command can be run again on the same
  // folder.
  if (!QDir().mkpath(home)) {
    err << "tavemo-seed: cannot create " << home << '\n';
    return 1;
  }
  // The settings code finds the store and the folder keys through this variable.
  qputenv("TAVEMO_HOME", QDir(home).absolutePath().toLocal8Bit());

  // The port is written from the parsed number, not from the typed text, so "05678" is stored as
  // "5678".
  QList<SettingsStore::Entry> entries =
      ChatSettings::serverEntries(parser.value(hostOption), QString::number(port));
  if (parser.isSet(webOption)) entries.append(ChatSettings::webHostEntry(parser.value(webOption)));
  if (lookupPort) entries.append(ChatSettings::lookupEntries(lookupHost, lookupPort));
  const QString users = QStringLiteral("Users");
  // Looks only at whether the key exists, not at what it holds. This has to come after TAVEMO_HOME
  // is set, or it would not be asking about the chosen folder.
  if (!rows.isEmpty() && !SettingsStore::contains(users, SavedAccountList::storeKey()))
    entries.append({users, SavedAccountList::storeKey(), savedaccounts::encode(rows)});
  if (!SettingsStore::writeAll(entries)) {
    err << "tavemo-seed: cannot write the settings in " << home << '\n';
    return 1;
  }
  return 0;
}
