/*
 * Lets the member change the letter case of the nick and nothing else about it. The Format button
 * can be pressed only while the typed text equals the session's nick apart from case. A press
 * checks that the text can be sent, sends it, writes the new spelling into the session and the
 * saved accounts, and then closes the window.
 */
#include "connection/windows/chatformatnick.h"

#include "connection/accountrules.h"
#include "connection/outsession.h"
#include "connection/savedaccounts.h"
#include "connection/sender.h"
#include "foundation/session.h"
#include "foundation/windows/escapekey.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ChatFormatNick::ChatFormatNick(Session *session, Sender *sender, AccountsSource accounts,
                               ChatSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_session(session),
      m_sender(sender),
      m_accounts(std::move(accounts)),
      m_settings(settings) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Edit My Nickname.."));
  if (m_settings) ApplyTransparency(this, *m_settings);

  m_frame = Skin::DialogFrame::build(this, QStringLiteral("Format Nickname."), "Picture3", "Picture1", "Picture2");
  QWidget *panel = m_frame.panel;

  auto *row = new QHBoxLayout;
  auto *label = new QLabel(QStringLiteral("New Format:"), panel);
  label->setObjectName(QStringLiteral("Label1"));
  m_label = label;
  m_nick = new QLineEdit(panel);
  m_nick->setObjectName(QStringLiteral("Text1"));
  m_nick->setMaxLength(account::kNickMax);
  row->addWidget(label);
  row->addWidget(m_nick, 1);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  m_format = new QPushButton(QStringLiteral("Format"), panel);
  m_format->setObjectName(QStringLiteral("Command2"));
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), panel);
  cancel->setObjectName(QStringLiteral("Command1"));
  buttons->addWidget(m_format);
  buttons->addWidget(cancel);

  auto *panelLayout = new QVBoxLayout(panel);
  panelLayout->addLayout(row);
  panelLayout->addLayout(buttons);

  connect(m_nick, &QLineEdit::textChanged, this, [this](const QString &text) {
    m_format->setEnabled(account::SameNickIgnoringCase(text, m_session ? m_session->MyNick : QString()));
  });
  // Return still arrives from the edit while the button is disabled, so the button's state is
  // checked here as well.
  connect(m_nick, &QLineEdit::returnPressed, this, [this] {
    if (m_format->isEnabled()) format();
  });
  connect(m_format, &QPushButton::clicked, this, &ChatFormatNick::format);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  closeOnEscape(this);

  const QString nick = m_session ? m_session->MyNick : QString();
  m_nick->setText(nick);
  // setText emits textChanged only when the text differs. With an empty nick nothing changes and
  // no signal comes, so the button is set here too.
  m_format->setEnabled(account::SameNickIgnoringCase(m_nick->text(), nick));
  m_nick->end(false);
  DoSkin();
}

void ChatFormatNick::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_settings);
  m_frame.DoSkin(c);
  Skin::setFore(m_label, c.BodyTextColor);
  Skin::setBack(m_nick, c.InputBackColor);
  Skin::setFore(m_nick, c.InputTextColor);
}

void ChatFormatNick::format() {
  const QString spelling = m_nick->text();
  // A refused text leaves the window open, with the session and the saved accounts unchanged.
  if (!CheckWireText(QStringLiteral("nickname"), spelling, this)) return;
  const OutMessage m = out::AccountFormatNick(spelling);
  if (m_sender) m_sender->SendPacket(m);
  if (m_session) m_session->MyNick = spelling;
  // An unset source and one that gives null both skip the saved accounts.
  if (SavedAccountList *accounts = m_accounts ? m_accounts() : nullptr) {
    const int row = accounts->find(spelling);
    if (row >= 0) {
      // The row's own password is handed back, so that only the spelling changes.
      accounts->update(row, spelling, accounts->rows().at(row).password);
      accounts->SaveAccountList();
    }
  }
  close();
}

void ChatFormatNick::closeEvent(QCloseEvent *event) {
  event->accept();
  Q_EMIT closed();
}
