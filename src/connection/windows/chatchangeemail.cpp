/*
 * Builds the form for the member's e-mail address, real name and website, fills it with the
 * server's values and sends the edited ones back. The e-mail box governs the Change button: each
 * edit runs the address rule again, and both the button and Enter lead to change(). Sending does
 * not close the window; AccountWindows closes it when the server confirms. Whichever way it
 * closes, closeEvent() reports closed() and the widget then deletes itself.
 */
#include "connection/windows/chatchangeemail.h"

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
#include <QPushButton>
#include <QVBoxLayout>

ChatChangeEmail::ChatChangeEmail(Sender *sender, ChatSettings *settings, QWidget *parent)
    : QWidget(parent), m_sender(sender), m_settings(settings) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Update User Information.."));
  if (m_settings) ApplyTransparency(this, *m_settings);

  m_frame =
      Skin::DialogFrame::build(this, QStringLiteral("Update User Information.."), "Picture3", "Picture1", "Picture2");
  QWidget *panel = m_frame.panel;

  // Each row carries the address of the member that receives its box, so one loop builds all three
  // and sets m_email, m_name and m_website.
  auto *form = new QFormLayout;
  const struct {
    const char *label, *caption, *box;
    QLineEdit **edit;
  } rows[] = {
      {"Label1", "Email Address:", "Text1", &m_email},
      {"Label2", "Real Name:", "Text2", &m_name},
      {"Label3", "Website:", "Text3", &m_website},
  };
  for (const auto &r : rows) {
    auto *label = new QLabel(QLatin1String(r.caption), panel);
    label->setObjectName(QLatin1String(r.label));
    auto *edit = new QLineEdit(panel);
    edit->setObjectName(QLatin1String(r.box));
    edit->setMaxLength(account::kDetailsMax);
    edit->setMinimumWidth(220);
    form->addRow(label, edit);
    *r.edit = edit;
    // Keeps the first row's label alone, the one DoSkin() colours.
    if (!m_firstLabel) m_firstLabel = label;
  }

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  m_change = new QPushButton(QStringLiteral("Change"), panel);
  m_change->setObjectName(QStringLiteral("Command2"));
  // Starts disabled because the empty e-mail box raises no textChanged that would set it.
  m_change->setEnabled(false);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), panel);
  cancel->setObjectName(QStringLiteral("Command1"));
  buttons->addWidget(m_change);
  buttons->addWidget(cancel);

  auto *panelLayout = new QVBoxLayout(panel);
  panelLayout->addLayout(form);
  panelLayout->addLayout(buttons);

  connect(m_email, &QLineEdit::textChanged, this,
          [this](const QString &text) { m_change->setEnabled(account::EmailAcceptable(text)); });
  // Enter is not stopped by a disabled button, so the rule's result is read from the button here.
  connect(m_email, &QLineEdit::returnPressed, this, [this] {
    if (m_change->isEnabled()) change();
  });
  connect(m_change, &QPushButton::clicked, this, &ChatChangeEmail::change);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  closeOnEscape(this);
  // Comes last, since it uses the frame, the label and the box made above.
  DoSkin();
}

void ChatChangeEmail::ShowAccountDetails(const QString &email, const QString &realName,
                                         const QString &website) {
  show();
  // setText() raises textChanged only when the text differs, so the button is set explicitly once
  // the boxes are filled.
  m_email->setText(email);
  m_name->setText(realName);
  m_website->setText(website);
  // A value longer than the box allows was cut: the rule still sees the box.
  m_change->setEnabled(account::EmailAcceptable(m_email->text()));
}

void ChatChangeEmail::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_settings);
  m_frame.DoSkin(c);
  Skin::setFore(m_firstLabel, c.BodyTextColor);
  Skin::setBack(m_email, c.InputBackColor);
  Skin::setFore(m_email, c.InputTextColor);
}

void ChatChangeEmail::change() {
  // A failed check leaves the window open with the typed text and sends nothing. All three texts
  // go out together, changed or not.
  if (!CheckWireTexts({{QStringLiteral("e-mail address"), m_email->text()},
                       {QStringLiteral("real name"), m_name->text()},
                       {QStringLiteral("home page"), m_website->text()}},
                      this))
    return;
  const OutMessage m = out::AccountUpdateDetails(m_email->text(), m_name->text(), m_website->text());
  if (m_sender) m_sender->SendPacket(m);
}

void ChatChangeEmail::closeEvent(QCloseEvent *event) {
  event->accept();
  // The deletion follows after this handler returns, so receivers of closed() still find a whole
  // window.
  Q_EMIT closed();
}
