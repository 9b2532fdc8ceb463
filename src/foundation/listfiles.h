#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A saved away message: the menu title and the text that is sent.
struct AwayMessage {
  QString title;
  QString text;
  bool operator==(const AwayMessage &) const = default;
};

// The three list files ("away.dat", "perform.dat", "ignore.dat"): 8-bit
// code-page text, one "'" + item per line, CR LF line ends. The parsers take
// the file's bytes and apply the acceptance rule of each file.
namespace ListFiles {

// Lines that are not blank and hold Chr(1) after the mark; title and text are
// the first two fields, the rest is dropped. Duplicates stay.
QList<AwayMessage> parseAway(const QByteArray &bytes);
// Appends lines whose second character is "/" to `list`, skipping one that
// equals an entry already there when both are trimmed, ignoring case.
void mergePerform(const QByteArray &bytes, QStringList &list);
// Lines of at least two characters that are not blank; duplicates stay.
QStringList parseIgnore(const QByteArray &bytes);

// The bytes of a list file holding `items`, in order.
QByteArray build(const QStringList &items);
// The away file's items: title, Chr(1), text.
QStringList awayItems(const QList<AwayMessage> &messages);

// The file's bytes, or nothing when it is missing or unreadable.
bool readFile(const QString &path, QByteArray *bytes);
// Writes the whole file or nothing; on failure the old file stays and
// `error` says why.
bool writeFile(const QString &path, const QStringList &items, QString *error);

}  // namespace ListFiles
