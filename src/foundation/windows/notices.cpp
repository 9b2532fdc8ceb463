#include "foundation/windows/notices.h"

QMessageBox *OpenBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                     QMessageBox::StandardButtons buttons, QWidget *parent) {
  auto *box = new QMessageBox(icon, title, text, buttons, parent);
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
  return box;
}

void WhenBoxCloses(QMessageBox *box, QObject *receiver, std::function<void(QMessageBox::StandardButton)> then) {
  QObject::connect(box, &QMessageBox::finished, receiver,
                   [box, then = std::move(then)] { then(static_cast<QMessageBox::StandardButton>(box->result())); });
}

QMessageBox *ShowSuccess(const QString &text, QWidget *parent) {
  return OpenBox(QMessageBox::NoIcon, QStringLiteral("Success!"), text, QMessageBox::Ok, parent);
}
