#include "foundation/windows/windows.h"

#include <QApplication>
#include <QMetaObject>

namespace Windows {

QList<QWidget *> loaded() {
  QList<QWidget *> out;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    // Menus, tool tips and the like are top-level widgets too, but no windows.
    if (w->isWindow() && !w->inherits("QMenu") && w->windowType() != Qt::ToolTip) out.append(w);
  }
  return out;
}

QList<QWidget *> loadedNamed(const char *className) {
  QList<QWidget *> out;
  for (QWidget *w : loaded()) {
    if (qstrcmp(w->metaObject()->className(), className) == 0) out.append(w);
  }
  return out;
}

void doAllSkins() {
  // A window without a theme is skipped; the others still get theirs.
  for (QWidget *w : loaded()) {
    if (w->metaObject()->indexOfMethod("DoSkin()") >= 0) QMetaObject::invokeMethod(w, "DoSkin");
  }
}

void closeAllNamed(std::initializer_list<const char *> classNames) {
  for (const char *name : classNames) {
    for (QWidget *w : loadedNamed(name)) {
      QPointer<QWidget> guard(w);
      if (guard) guard->close();
    }
  }
}

}  // namespace Windows
