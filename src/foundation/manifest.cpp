/*
 * Builds a fixed XML manifest in memory, derives its file name from the running program, and
 * writes it out when the size on disk does not match.
 */
#include "foundation/manifest.h"

#include "foundation/utilities.h"
#include "foundation/wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QByteArray ManifestBytes() {
  static const char *const lines[] = {
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)",
      R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)",
      R"(<assemblyIdentity type="win32" processorArchitecture="*" version="6.0.0.0" name="name"/>)",
      R"(<description>Tavemo Chat Service</description>)",
      R"(<dependency>)",
      R"(   <dependentAssembly>)",
      R"(      <assemblyIdentity)",
      R"(           type="win32")",
      R"(           name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
      R"(           language="*")",
      R"(           processorArchitecture="*")",
      R"(         publicKeyToken="6595b64144ccf1df")",
      R"(      />)",
      R"(   </dependentAssembly>)",
      R"(</dependency>)",
      R"(</assembly>)",
  };
  QByteArray bytes;
  // The last line ends in CR LF too, and these two bytes per line count towards the size that
  // WriteManifest compares.
  for (const char *line : lines) bytes += QByteArray(line) + "\r\n";
  return bytes;
}

QString ManifestPath() {
  const QFileInfo program(QCoreApplication::applicationFilePath());
  // completeBaseName drops only the last suffix: chat.v2.exe gives chat.v2.exe.MANIFEST, and chat
  // gives chat.exe.MANIFEST.
  return QDir(program.absolutePath()).filePath(program.completeBaseName() + QStringLiteral(".exe.MANIFEST"));
}

ManifestResult WriteManifest(const QString &path) {
  const QByteArray bytes = ManifestBytes();
  // Only lengths are compared, so an edit to the text that keeps its length does not replace a
  // file written earlier.
  if (FileExists(path) && QFileInfo(path).size() == bytes.size()) return ManifestResult::Present;
  return WriteWholeFile(path, bytes) ? ManifestResult::Written : ManifestResult::Failed;
}
