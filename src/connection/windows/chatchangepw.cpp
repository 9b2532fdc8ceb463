/*
 * Builds the password change dialog, checks the two entries and sends them to the server. Enter in
 * the old password box moves on to the new one; Enter there, or the Change button, runs change().
 * That applies the length rule first, then the check on what can be sent, and only then sends and
 * closes. Unlike the details form, this window does not wait for the server's answer.
 */
#include "connection/windows/chatchangepw.h"

#include "connection/accountrules.h"
#include "connection/outsession.h"
#include "connection/sender.h"
#include "foundation/windows/escapekey.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Both boxes come from here, so they share the masked display and the length limit. The parent
// owns the box.
QLineEdit *passwordBox(QWidget *parent, const char *name) {
  auto *box = new QLineEdit(parent);
  box->setObjectName(QLatin1String(name));
  box->setEchoMode(QLineEdit::Password);
  box->setMaxLength(account::kPasswordMax);
  return box;
}

}  // namespace

ChatChangePW::ChatChangePW(Sender *sender, ChatSettings *settings, QWidget *parent)
    : QWidget(parent), m_sender(sender), m_settings(settings) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Change Password."));
  if (m_settings) ApplyTransparency(this, *m_settings);

  m_frame = Skin::DialogFrame::build(this, QStringLiteral("Change Password."), "Picture2", "Picture1", "Picture3");
  QWidget *panel = m_frame.panel;

  auto *form = new QFormLayout;
  m_old = passwordBox(panel, "Text1");
  m_new = passwordBox(panel, "Text2");
  // The message joins the two passwords with ";", so a new one cannot hold it.
  m_new->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^;]*")), m_new));
  auto *label1 = new QLabel(QStringLiteral("Old Password:"), panel);
  label1->setObjectName(QStringLiteral("Label1"));
  auto *label2 = new QLabel(QStringLiteral("New Password:"), panel);
  label2->setObjectName(QStringLiteral("Label2"));
  form->addRow(label1, m_old);
  form->addRow(label2, m_new);
  // Kept so that DoSkin() can recolour both labels whenever the scheme changes.
  m_labels = {label1, label2};

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  auto *change = new QPushButton(QStringLiteral("Change"), panel);
  change->setObjectName(QStringLiteral("Command2"));
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), panel);
  cancel->setObjectName(QStringLiteral("Command1"));
  buttons->addWidget(change);
  buttons->addWidget(cancel);

  auto *panelLayout = new QVBoxLayout(panel);
  panelLayout->addLayout(form);
  panelLayout->addLayout(buttons);

  connect(m_old, &QLineEdit::returnPressed, m_new, [this] { m_new->setFocus(); });
  // With a validator set, Enter is reported only for acceptable text. The pattern also matches
  // empty text, so Enter in an empty box still reaches change() and its message.
  connect(m_new, &QLineEdit::returnPressed, this, &ChatChangePW::change);
  connect(change, &QPushButton::clicked, this, &ChatChangePW::change);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  closeOnEscape(this);
  // Needs the labels and both boxes to exist, so it ends the constructor.
  DoSkin();
}

void ChatChangePW::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_settings);
  m_frame.DoSkin(c);
  for (QLabel *label : m_labels) Skin::setFore(label, c.BodyTextColor);
  Skin::setBack(m_old, c.InputBackColor);
  Skin::setBack(m_new, c.InputBackColor);
}

void ChatChangePW::change() {
  // Looks at both passwords, so the button can stay enabled all the time and a bad entry is
  // explained here. The return keeps the window open with what was typed.
  if (!account::PasswordChangeAcceptable(m_old->text(), m_new->text())) {
    OpenBox(QMessageBox::NoIcon, QStringLiteral("New Password"),
            QStringLiteral(
                "Please Enter a Password and check that the new password is between 5 and 16 characters long"),
            QMessageBox::Ok, this);
    return;
  }
  // Runs after the length rule, so one attempt reports one problem at most. Both texts are marked
  // as secrets for the check.
  if (!CheckWireTexts({{QStringLiteral("old password"), m_old->text(), FieldKind::Secret},
                       {QStringLiteral("new password"), m_new->text(), FieldKind::Secret}},
                      this))
    return;
  const OutMessage m = out::AccountChangePassword(m_old->text(), m_new->text());
  if (m_sender) m_sender->SendPacket(m);
  // Closes whether or not there was a sender or the send was accepted; the typed passwords go with
  // the window.
  close();
}

void ChatChangePW::closeEvent(QCloseEvent *event) {
  // Accepting lets the close go ahead, and with WA_DeleteOnClose the widget is deleted afterwards.
  // closed() goes out before that, and AccountWindows uses it to clear the menu mark.
  event->accept();
  Q_EMIT closed();
}
