#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// A message box titled "Success!" with the text, an OK button and no icon.
// It does not block: the box deletes itself when closed. Returns the box.
QMessageBox *ShowSuccess(const QString &text, QWidget *parent = nullptr);
