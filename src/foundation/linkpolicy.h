#pragma once

#include <QUrl>

// An http or https address: what the program itself fetches or opens as a page.
bool IsWebAddress(const QUrl &url);
// Links leave the program only as web, file-transfer and mail addresses,
// opened by the desktop; anything else is refused.
bool IsOpenableLink(const QUrl &url);
