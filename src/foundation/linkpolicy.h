#pragma once

#include <QUrl>

#include <optional>

// An http or https address: what the program itself fetches or opens as a page.
bool IsWebAddress(const QUrl &url);
// Links leave the program only as web, file-transfer and mail addresses,
// opened by the desktop; anything else is refused.
bool IsOpenableLink(const QUrl &url);
// The form of an openable link the desktop is given: a mail link keeps its
// addresses and its subject and body, never an attachment or other fields.
std::optional<QUrl> LinkToOpen(const QUrl &url);
