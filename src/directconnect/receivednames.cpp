#include "directconnect/receivednames.h"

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
}  // namespace

std::optional<QString> checkReceivedName(const QString &name) {
  const qsizetype dot = name.indexOf(u'.');
  if (dot < 0) return std::nullopt;
  const qsizetype base = dot;
  const qsizetype extension = name.size() - dot - 1;
  if (base < 1 || base > kMaxBase || extension < 1 || extension > kMaxExtension) return std::nullopt;
  if (!staysInFolder(name)) return std::nullopt;
  return name;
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
