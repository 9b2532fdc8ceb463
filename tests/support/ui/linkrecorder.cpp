/*
 * Takes the given link schemes over from the desktop while the recorder lives, then gives them
 * back.
 */
#include "support/ui/linkrecorder.h"

#include <QDesktopServices>

LinkRecorder::LinkRecorder(QStringList schemes) : m_schemes(std::move(schemes)) {
  for (const QString &scheme : m_schemes) QDesktopServices::setUrlHandler(scheme, this, "open");
}

LinkRecorder::~LinkRecorder() {
  for (const QString &scheme : m_schemes) QDesktopServices::unsetUrlHandler(scheme);
}
