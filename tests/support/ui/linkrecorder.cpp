#include "support/ui/linkrecorder.h"

#include <QDesktopServices>

namespace {
const char *const kSchemes[] = {"http", "https", "ftp", "mailto"};
}

LinkRecorder::LinkRecorder() {
  for (const char *scheme : kSchemes) QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
}

LinkRecorder::~LinkRecorder() {
  for (const char *scheme : kSchemes) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}
