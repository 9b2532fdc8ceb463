#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QObject;
class QWidget;

// A message box that never blocks: shown with open(), its text plain, and
// deleted when it closes. Returns the box.
QMessageBox *OpenBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                     QMessageBox::StandardButtons buttons = QMessageBox::Ok, QWidget *parent = nullptr);
// When `box` closes, runs `then` with the button pressed, unless `receiver`
// is gone by then.
void WhenBoxCloses(QMessageBox *box, QObject *receiver, std::function<void(QMessageBox::StandardButton)> then);

// A box titled "Success!" with the text, an OK button and no icon.
QMessageBox *ShowSuccess(const QString &text, QWidget *parent = nullptr);
