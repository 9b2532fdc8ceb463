/*
 * Reaches a window's operation by class name and method name through Qt's meta-object system, so
 * callers need neither its header nor a live instance; a window that lacks the method is passed
 * over.
 */
#include "app/windowcalls.h"

#include "foundation/windows/windows.h"

#include <QMetaMethod>
#include <QWidget>

namespace windowcalls {

bool declares(const QObject *window, const char *operation) {
  const QMetaObject *mo = window->metaObject();
  // The count includes inherited methods, so a base class's slot is found too. Only names are
  // compared, not parameters.
  for (int i = 0; i < mo->methodCount(); ++i)
    if (mo->method(i).name() == operation) return true;
  return false;
}

void onLoaded(const char *className, const char *operation) {
  for (QWidget *w : Windows::loadedNamed(className))
    if (declares(w, operation)) QMetaObject::invokeMethod(w, operation);
}

void onLoaded(const char *className, const char *operation, bool value) {
  for (QWidget *w : Windows::loadedNamed(className))
    if (declares(w, operation)) QMetaObject::invokeMethod(w, operation, Q_ARG(bool, value));
}

void onLoaded(const char *className, const char *operation, const QString &a, const QString &b) {
  for (QWidget *w : Windows::loadedNamed(className))
    if (declares(w, operation)) QMetaObject::invokeMethod(w, operation, Q_ARG(QString, a), Q_ARG(QString, b));
}

}  // namespace windowcalls
