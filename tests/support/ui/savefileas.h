#pragma once

// The member's way to "Save File As...": the file link's menu in a
// conversation, then the dialog it opens.
#include "privatemessages/windows/chatpm.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QUrl>

// Picks "Save File As..." on the link to `source` in the conversation at
// `slot`: the dialog shown, or none.
inline QFileDialog *askSaveFileAs(ChatPM *pm, int slot, const QString &source) {
  pm->ViewContextMenu(slot, {ViewLinkId::File, QUrl::fromLocalFile(source).toString()}, QPoint());
  QMenu *files = pm->viewMenu(QStringLiteral("mnuFile"));
  files->hide();
  files->findChild<QAction *>(QStringLiteral("mnuSaveFileAs"))->trigger();
  QFileDialog *dialog = nullptr;
  for (QFileDialog *d : pm->findChildren<QFileDialog *>())
    if (d->isVisible()) dialog = d;
  return dialog;
}
