/*
 * Leaves links unopened and gives the page no resources, so pictures it names are not loaded.
 */
#include "mainwindow/safebrowser.h"

SafeBrowser::SafeBrowser(QWidget *parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
}

QVariant SafeBrowser::loadResource(int, const QUrl &) {
  return {};
}
