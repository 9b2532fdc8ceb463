#include "directconnect/receivednames.h"

#include "foundation/cp1252.h"

#include <QStringList>

namespace {
constexpr int kMaxBase = 50;
constexpr int kMaxExtension = 10;

// Without a separator the only names that leave the folder are "." and
// ".."; dots inside a name ("a..b", "v1..2.zip") are plain characters.
bool staysInFolder(const QString &name) {
  if (name == u'.' || name == QLatin1String("..")) return false;
  for (const QChar c : name) {
    if (c == u'/' || c == u'\\' || c == u':') return false;
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return false;
  }
  return true;
}

// What is wrong with a received name, in words; empty when nothing is.
QString faultOf(const QString &name) {
  const qsizetype dot = name.indexOf(u'.');
  if (dot < 0) return QStringLiteral("it has no \".\" before an extension");
  const qsizetype base = dot;
  const qsizetype extension = name.size() - dot - 1;
  if (base < 1) return QStringLiteral("it has nothing before its first \".\"");
  if (extension < 1) return QStringLiteral("it has nothing after its first \".\"");
  if (base > kMaxBase)
    return QStringLiteral("the part before its first \".\" has %1 characters, and at most %2 are taken")
        .arg(QString::number(base), QString::number(kMaxBase));
  if (extension > kMaxExtension)
    return QStringLiteral(
               "the part after its first \".\" (\"%1\") has %2 characters, and at most %3 are taken")
        .arg(name.sliced(dot + 1), QString::number(extension), QString::number(kMaxExtension));
  if (!staysInFolder(name))
    return QStringLiteral("it holds a \"/\", a \"\\\", a \":\" or a control character");
  return {};
}
}  // namespace

std::optional<QString> checkReceivedName(const QString &name) {
  if (!faultOf(name).isEmpty()) return std::nullopt;
  return name;
}

QString sentNameRefusal(const QString &name) {
  // Spelt otherwise on the wire ("?" for the character), the partner would
  // get another name than the member sees, and two such names one file.
  if (const std::optional<char32_t> bad = cp1252::firstUnsendable(name))
    return QStringLiteral(
               "its character \u201C%1\u201D cannot cross the link: only Western European letters and "
               "symbols can be sent")
        .arg(QString::fromUcs4(&*bad, 1));
  return faultOf(name);
}

QString extensionOf(const QString &name) {
  const qsizetype dot = name.indexOf(u'.');
  return dot < 0 ? QString() : name.sliced(dot + 1).toLower();
}

bool isPictureExtension(const QString &extension) {
  static const QStringList pictures{QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("jpeg"),
                                    QStringLiteral("gif"), QStringLiteral("jpg")};
  return pictures.contains(extension);
}
