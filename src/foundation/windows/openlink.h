#pragma once

#include <QUrl>

class QWidget;

// Opens the link with the desktop in the form LinkToOpen gives, when it
// allows it. A link that cannot be opened (refused, or no program on the
// desktop takes it) gets a box over `parent` that says so and why; the box
// never blocks. True when the desktop took the link.
bool OpenLinkOutside(const QUrl &url, QWidget *parent);
