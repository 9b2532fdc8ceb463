#pragma once

#include <QString>
#include <QTextDocument>

class QInputDialog;
class QLabel;
class QMessageBox;
class QWidget;

// The one way text that may come from outside (the server, members, peers,
// web replies) reaches a label, a tool tip or a box. Qt guesses whether such
// text is markup when its format is Qt::AutoText, and markup reads pictures
// from disk: here the text is always shown as typed.

// A label showing `text` as typed, never as markup.
QLabel *plainLabel(const QString &text, QWidget *parent);
void setPlainText(QLabel *label, const QString &text);

// Text for places where Qt alone decides the format (tool tips of widgets,
// items, tabs and actions, the tray icon's tip, a box's informative text):
// unchanged when Qt would show it as plain text anyway, otherwise written as
// markup that shows every character as typed.
inline QString plainToolTip(const QString &text) {
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}
void setPlainToolTip(QWidget *widget, const QString &text);

// A box's text and informative text, shown as typed.
void setPlainBoxText(QMessageBox *box, const QString &text, const QString &informative = {});
// A prompt's text, shown as typed.
void setPlainPrompt(QInputDialog *dialog, const QString &text);
