#pragma once

#include <QtPlugin>

#include <functional>

class QPagedPaintDevice;
class QWidget;

// The entry point of the print library (libtavemoprint.so): the program
// loads it at the first print preview instead of linking Qt Print Support.
// Only Qt's value types, widgets and paint devices cross the library's edge.
#define TAVEMO_PRINT_PREVIEWER_IID "org.tavemo.PrintPreviewer/1.0"

class PrintPreviewer {
 public:
  virtual ~PrintPreviewer() = default;
  // Opens a print preview over `parent` without blocking; it is deleted when
  // it closes. Each time it needs its pages it calls `paint` with the device
  // to draw them on.
  virtual void openPreview(QWidget *parent, std::function<void(QPagedPaintDevice *)> paint) = 0;
};

Q_DECLARE_INTERFACE(PrintPreviewer, TAVEMO_PRINT_PREVIEWER_IID)
