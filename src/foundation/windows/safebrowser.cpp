#include "foundation/windows/safebrowser.h"

#include <QKeyEvent>

SafeBrowser::SafeBrowser(QWidget *parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
}

QVariant SafeBrowser::loadResource(int, const QUrl &) {
  return {};
}

bool SafeBrowser::event(QEvent *event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto *key = static_cast<QKeyEvent *>(event);
    if ((key->matches(QKeySequence::Copy) && textCursor().hasSelection()) ||
        key->matches(QKeySequence::SelectAll)) {
      event->accept();
      return true;
    }
  }
  return QTextBrowser::event(event);
}
