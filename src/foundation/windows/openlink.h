#pragma once

#include <QUrl>

// Opens the link with the desktop in the form LinkToOpen gives, when it allows it.
bool OpenLinkOutside(const QUrl &url);
