#include "foundation/windows/plaintext.h"

#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

QLabel *plainLabel(const QString &text, QWidget *parent) {
  auto *label = new QLabel(parent);
  setPlainText(label, text);
  return label;
}

void setPlainText(QLabel *label, const QString &text) {
  // The format first, so the text is never laid out as markup, not once.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
}

void setPlainToolTip(QWidget *widget, const QString &text) {
  widget->setToolTip(plainToolTip(text));
}

void setPlainBoxText(QMessageBox *box, const QString &text, const QString &informative) {
  box->setTextFormat(Qt::PlainText);
  box->setText(text);
  // The informative text has no format of its own: Qt always guesses it.
  box->setInformativeText(plainToolTip(informative));
}

void setPlainPrompt(QInputDialog *dialog, const QString &text) {
  // The dialog's label is its own; nothing lays it out before it shows.
  dialog->setLabelText(text);
  for (QLabel *label : dialog->findChildren<QLabel *>()) label->setTextFormat(Qt::PlainText);
}
