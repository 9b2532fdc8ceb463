#include "foundation/autostart.h"

#include "foundation/settingsstore.h"
#include "foundation/wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

bool hasControlCharacters(const QString &s) {
  for (const QChar c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  return false;
}

// One argument of an Exec line: quoted, with the characters that are special
// inside quotes escaped, then escaped again as a desktop-entry string ("\\"),
// and "%" doubled so it is no field code.
QString execArgument(const QString &arg) {
  QString quoted;
  for (const QChar c : arg) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += QLatin1Char('\\');
    quoted += c;
  }
  quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
  quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
  return quoted;
}

}  // namespace

QString AutostartEntryPath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("autostart/tavemo.desktop"));
}

QString AutostartEntryText(const QString &program, const QString &home) {
  if (program.isEmpty() || hasControlCharacters(program) || hasControlCharacters(home)) return {};
  QString exec;
  if (!home.isEmpty())
    exec = QStringLiteral("env ") + execArgument(QStringLiteral("TAVEMO_HOME=") + home) + u' ';
  exec += execArgument(program);
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Tavemo\n"
             "Comment=Tavemo Chat Service\n"
             "Exec=%1\n"
             "Terminal=false\n")
      .arg(exec);
}

bool AddRunEntry(QString *error) {
  const QString home = qEnvironmentVariableIsEmpty("TAVEMO_HOME") ? QString() : AppFolder();
  const QString text = AutostartEntryText(QCoreApplication::applicationFilePath(), home);
  if (text.isEmpty()) {
    if (error) *error = QStringLiteral("the program path cannot be written into a desktop entry");
    return false;
  }
  const QString path = AutostartEntryPath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  return WriteWholeFile(path, text.toUtf8(), error);
}

bool RemoveRunEntry(QString *error) {
  QFile file(AutostartEntryPath());
  if (!file.exists() || file.remove()) return true;
  if (error) *error = file.errorString();
  return false;
}
