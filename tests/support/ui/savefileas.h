#pragma once

// The member's way to "Save File As...": the file link's menu in a
// conversation, then the dialog it opens.
#include "directconnect/directconnection.h"
#include "directconnect/pmlines.h"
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

// Ann's file at `path`, named `name`, shown as a received file's line in the
// conversation at `slot`.
inline void showReceivedFile(ChatPM *pm, int slot, const QString &path, const QString &name) {
  Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile(QStringLiteral("Ann"), path, name, {}));
}

// The member saves `source` as `chosen` through "Save File As...": false
// when no dialog came.
inline bool saveFileAs(ChatPM *pm, int slot, const QString &source, const QString &chosen) {
  QFileDialog *dialog = askSaveFileAs(pm, slot, source);
  if (!dialog) return false;
  Q_EMIT dialog->fileSelected(chosen);
  dialog->close();
  return true;
}
