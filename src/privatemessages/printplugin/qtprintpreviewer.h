#pragma once

#include "privatemessages/windows/printpreviewer.h"

#include <QObject>

// The print library's one exported object: Qt's print preview dialog.
class QtPrintPreviewer : public QObject, public PrintPreviewer {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID TAVEMO_PRINT_PREVIEWER_IID)
  Q_INTERFACES(PrintPreviewer)

 public:
  void openPreview(QWidget *parent, std::function<void(QPagedPaintDevice *)> paint) override;
};
