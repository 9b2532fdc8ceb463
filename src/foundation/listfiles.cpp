/*
 * Reads and writes lists kept one item to a line. The parsers share linesOf() and drop each kept
 * line's first character, whatever it is; build() puts the mark back and writeFile() saves the
 * result. Items therefore hold no mark, and what a parser returns can go to build(), away messages
 * by way of awayItems().
 */
#include "foundation/listfiles.h"

#include "foundation/cp1252.h"
#include "foundation/wholefile.h"

#include <QFile>

namespace {

const QChar kField(1);

// Lines end with CR LF in our files; a lone CR or LF ends one too.
QStringList linesOf(const QByteArray &bytes) {
  const QString text = cp1252::toText(bytes);
  QStringList lines;
  QString line;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines << line;
      line.clear();
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      line += c;
    }
  }
  // A last line without a line end still counts; after a closing line end nothing is left to add.
  if (!line.isEmpty()) lines << line;
  return lines;
}

// Blanks only, as the files were always trimmed.
QString trimBlanks(const QString &s) {
  int begin = 0;
  int end = s.size();
  while (begin < end && s[begin] == u' ') ++begin;
  while (end > begin && s[end - 1] == u' ') --end;
  return s.mid(begin, end - begin);
}

// A line break inside an item would split it into two lines on the next read.
QString oneLine(QString item) {
  // The pair goes first, so that one CR LF becomes one blank and not two.
  item.replace(QLatin1String("\r\n"), QLatin1String(" "));
  item.replace(QLatin1Char('\r'), QLatin1Char(' '));
  item.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return item;
}

}  // namespace

namespace ListFiles {

QList<AwayMessage> parseAway(const QByteArray &bytes) {
  QList<AwayMessage> out;
  for (const QString &line : linesOf(bytes)) {
    if (trimBlanks(line).isEmpty() || !line.contains(kField)) continue;
    // A line of "'Lunch", Chr(1) and "Back soon" gives the two fields "Lunch" and "Back soon".
    const QStringList fields = line.mid(1).split(kField);
    if (fields.size() < 2) continue;  // its only Chr(1) was the mark
    out.append({fields[0], fields[1]});
  }
  return out;
}

void mergePerform(const QByteArray &bytes, QStringList &list) {
  for (const QString &line : linesOf(bytes)) {
    // The size is checked before line[1] is read.
    if (line.size() < 2 || trimBlanks(line).isEmpty() || line[1] != u'/') continue;
    const QString entry = line.mid(1);
    // Compared trimmed but stored as it stands: "/Join #a " is skipped when "/join #a" is there,
    // also when this same call added it.
    const QString key = trimBlanks(entry);
    bool known = false;
    for (const QString &have : list) {
      if (trimBlanks(have).compare(key, Qt::CaseInsensitive) == 0) {
        known = true;
        break;
      }
    }
    if (!known) list << entry;
  }
}

QStringList parseIgnore(const QByteArray &bytes) {
  QStringList out;
  for (const QString &line : linesOf(bytes)) {
    if (line.size() < 2 || trimBlanks(line).isEmpty()) continue;
    out << line.mid(1);
  }
  return out;
}

QByteArray build(const QStringList &items) {
  QByteArray bytes;
  for (const QString &item : items) bytes += '\'' + cp1252::toWire(oneLine(item)) + "\r\n";
  return bytes;
}

QStringList awayItems(const QList<AwayMessage> &messages) {
  QStringList items;
  for (const AwayMessage &m : messages) items << m.title + kField + m.text;
  return items;
}

bool readFile(const QString &path, QByteArray *bytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  *bytes = file.readAll();
  // readAll() reports no failure itself; after one, the bytes may be only part of the file.
  return file.error() == QFileDevice::NoError;
}

bool writeFile(const QString &path, const QStringList &items, QString *error) {
  return WriteWholeFile(path, build(items), error);
}

}  // namespace ListFiles
