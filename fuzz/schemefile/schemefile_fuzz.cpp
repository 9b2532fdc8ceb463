// Colour-scheme files and their names. A scheme read from a file is written
// back as the same scheme; a usable name never leads out of the schemes
// folder; loading through the folder gives what parsing the bytes gives.
//
// Input: a name (up to the first byte 0), then the file's bytes.

#include "common/fuzzcheck.h"
#include "foundation/colorscheme.h"
#include "foundation/cp1252.h"
#include "foundation/schemefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  static QTemporaryDir home;
  qputenv("TAVEMO_HOME", QFile::encodeName(home.path()));
  static QCoreApplication app(*argc, *argv);
  QDir().mkpath(SchemeFiles::folder());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
  const qsizetype nul = input.indexOf('\0');
  const QString name = cp1252::toText(nul < 0 ? QByteArray() : input.left(std::min<qsizetype>(nul, 60)));
  const QByteArray bytes = nul < 0 ? input : input.mid(nul + 1);

  const std::optional<ColorScheme> scheme = ColorScheme::parse(bytes);
  if (scheme) {
    const auto again = ColorScheme::parse(scheme->toBytes());
    FUZZ_CHECK(again && *again == *scheme, QString::fromLatin1(scheme->toBytes()));
  }

  const QString folder = QDir(SchemeFiles::folder()).absolutePath();
  if (SchemeFiles::isUsableName(name)) {
    const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(SchemeFiles::pathOf(name)));
    FUZZ_CHECK(QFileInfo(path).absolutePath() == folder, name + QStringLiteral(" -> ") + path);
    const QString fileName = name + QStringLiteral(".tvq");
    QFile file(QDir(folder).filePath(fileName));
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) {
      file.close();
      ColorScheme loaded;
      const SchemeFiles::LoadResult result = SchemeFiles::load(fileName, &loaded);
      FUZZ_CHECK(result == (scheme ? SchemeFiles::LoadResult::Loaded : SchemeFiles::LoadResult::Improper),
                 fileName);
      if (scheme) FUZZ_CHECK(loaded == *scheme, fileName);
      FUZZ_CHECK(SchemeFiles::remove(fileName, nullptr), fileName);
    }
  }
  FUZZ_CHECK(SchemeFiles::nameOfFile(name).size() <= name.size(), name);
  return 0;
}
