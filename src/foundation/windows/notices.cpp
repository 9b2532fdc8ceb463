#include "foundation/windows/notices.h"

#include <QMessageBox>

QMessageBox *ShowSuccess(const QString &text, QWidget *parent) {
  auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Success!"), text, QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
  return box;
}
