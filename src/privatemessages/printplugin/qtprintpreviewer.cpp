/*
 * Opens Qt's print preview without blocking the caller. The dialog deletes itself when closed and
 * may ask for its pages repeatedly, so whatever the paint function uses must live as long.
 */
#include "privatemessages/printplugin/qtprintpreviewer.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

void QtPrintPreviewer::openPreview(QWidget *parent, std::function<void(QPagedPaintDevice *)> paint) {
  auto *preview = new QPrintPreviewDialog(parent);
  preview->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview,
                   [paint = std::move(paint)](QPrinter *printer) {
                     if (paint) paint(printer);
                   });
  preview->open();
}
