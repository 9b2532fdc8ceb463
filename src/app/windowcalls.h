#pragma once

#include <QString>

class QObject;

// Operations of windows that may not exist in this build or not be loaded
// now: each runs on every loaded window of the class that declares it, and
// nowhere otherwise.
namespace windowcalls {

bool declares(const QObject *window, const char *operation);
void onLoaded(const char *className, const char *operation);
void onLoaded(const char *className, const char *operation, bool value);
void onLoaded(const char *className, const char *operation, const QString &a, const QString &b);

}  // namespace windowcalls
