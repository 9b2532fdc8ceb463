/*
 * Runs the dialog that adds or changes one saved account. Each change of the name is looked up
 * among the saved rows, and the match fills the password box and sets the store button's caption.
 * That caption is also state: storeClicked reads it to choose between updating and adding, so the
 * lookup has to come before a store. Storing checks both texts, cleans the name, hands the pair to
 * newaccount::store and then closes or stays open according to the outcome.
 */
#include "connection/windows/chatnewuser.h"

#include "connection/newaccountrules.h"
#include "connection/savedaccounts.h"
#include "foundation/windows/notices.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Codes 2 and 3 separate the stored accounts: they cannot be typed.
QValidator *withoutSeparators(QObject *parent) {
  // The validator matches against the whole text, so a single code 2 or 3 anywhere refuses the
  // edit; the star lets the box be empty as well.
  return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\x02\\x03]*")), parent);
}

}  // namespace

ChatNewUser::ChatNewUser(SavedAccountList *accounts, ChatSettings *settings, QWidget *parent)
    : QDialog(parent), m_accounts(accounts), m_settings(settings) {
  setObjectName(QStringLiteral("ChatNewUser"));
  setWindowTitle(QStringLiteral("Add Account."));
  setAttribute(Qt::WA_DeleteOnClose);

  m_frame = Skin::DialogFrame::build(this, QStringLiteral("Add Existing Account."), "Picture2", "Picture1",
                                     "Picture4");
  m_heading = m_frame.titleStrip->findChild<QLabel *>(QStringLiteral("Label7"));
  auto *layout = new QVBoxLayout(m_frame.panel);

  auto *form = new QFormLayout;
  m_nameCaption = new QLabel(QStringLiteral("Username:"), m_frame.panel);
  m_nameCaption->setObjectName(QStringLiteral("lbltitle"));
  m_name = new QLineEdit(m_frame.panel);
  m_name->setObjectName(QStringLiteral("Text1"));
  m_name->setToolTip(QStringLiteral("Enter User name Here"));
  m_name->setMaxLength(newaccount::kNameMax);
  m_name->setValidator(withoutSeparators(m_name));
  m_passwordCaption = new QLabel(QStringLiteral("Password:"), m_frame.panel);
  m_passwordCaption->setObjectName(QStringLiteral("Label1"));
  m_password = new QLineEdit(m_frame.panel);
  m_password->setObjectName(QStringLiteral("Text2"));
  m_password->setToolTip(QStringLiteral("Only used for Raised Accounts"));
  m_password->setMaxLength(newaccount::kPasswordMax);
  m_password->setEchoMode(QLineEdit::Password);
  m_password->setValidator(withoutSeparators(m_password));
  form->addRow(m_nameCaption, m_name);
  form->addRow(m_passwordCaption, m_password);
  layout->addLayout(form);

  auto *buttons = new QHBoxLayout;
  m_store = new QPushButton(newaccount::kAddCaption, m_frame.panel);
  m_store->setObjectName(QStringLiteral("XPButton1"));
  m_store->setEnabled(false);
  // An auto-default button in a QDialog is pressed by Enter. Both buttons give that up, because
  // eventFilter decides what Enter does.
  m_store->setAutoDefault(false);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), m_frame.panel);
  m_cancel->setObjectName(QStringLiteral("XPButton2"));
  m_cancel->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(m_store);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);

  m_name->installEventFilter(this);
  m_password->installEventFilter(this);
  connect(m_name, &QLineEdit::textChanged, this, &ChatNewUser::nameChanged);
  connect(m_store, &QPushButton::clicked, this, &ChatNewUser::storeClicked);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);
  DoSkin();
}

void ChatNewUser::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_settings);
  m_frame.DoSkin(c);
  Skin::apply(m_nameCaption, Skin::Role::BodyLabel, c);
  Skin::apply(m_passwordCaption, Skin::Role::BodyLabel, c);
  Skin::apply(m_name, Skin::Role::Input, c);
  Skin::apply(m_password, Skin::Role::Input, c);
}

void ChatNewUser::setUserName(const QString &name) {
  m_name->setText(name);
}

void ChatNewUser::nameChanged(const QString &text) {
  m_store->setEnabled(newaccount::storeEnabled(text));
  // Without a list the button still follows the name, but the password and the caption stay as
  // they are.
  if (!m_accounts) return;
  const newaccount::Match match = newaccount::matchFor(m_accounts->rows(), text);
  // This replaces whatever is in the password box on every change of the name, so a password has
  // to be typed after the name.
  m_password->setText(match.password);
  m_store->setText(match.caption);
}

void ChatNewUser::storeClicked() {
  // Besides the button's click, eventFilter calls this directly, so the conditions are tested here
  // too.
  if (!m_accounts || !m_store->isEnabled()) return;
  if (!CheckWireTexts({{QStringLiteral("user name"), m_name->text()},
                       {QStringLiteral("password"), m_password->text(), FieldKind::Secret}},
                      this))
    return;
  const QString cleaned = newaccount::CleanName(m_name->text());
  // The cleaned name can fail a rule that the typed one passed. Signals stay on in this branch, so
  // nameChanged runs for the shortened name and disables the button.
  if (!newaccount::storeEnabled(cleaned)) {
    // Too little is left of the name to be an account.
    m_name->setText(cleaned);
    return;
  }
  // The clean-up does not look the name up again: the typed password stays,
  // and a cleaned name that is saved already is caught below.
  {
    // With signals blocked nameChanged does not run, which also keeps the caption that the next
    // step reads as the choice between update and add.
    const QSignalBlocker quiet(m_name);
    m_name->setText(cleaned);
  }
  const bool update = m_store->text() == newaccount::kUpdateCaption;
  const newaccount::Outcome outcome = newaccount::store(*m_accounts, update, cleaned, m_password->text());
  switch (outcome.what) {
    case newaccount::Stored::Updated:
      close();
      return;
    // Nothing was stored, and the dialog stays open without a message.
    case newaccount::Stored::NoRow:
      return;
    case newaccount::Stored::Duplicate: {
      OpenBox(QMessageBox::NoIcon, QStringLiteral("Error:"), newaccount::kDuplicateText, QMessageBox::Ok, this);
      return;
    }
    case newaccount::Stored::Added:
      // With WA_DeleteOnClose, close() only schedules the deletion, so the object still exists
      // when the signal is emitted after it.
      close();
      Q_EMIT accountAdded(outcome.row);
      return;
  }
}

// Enter in the name box moves on to the password, and Enter there stores if the button is enabled.
// Either way the key is consumed, so it does not reach the dialog's own handling.
bool ChatNewUser::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == m_name) {
        m_password->setFocus();
      } else if (watched == m_password && m_store->isEnabled()) {
        storeClicked();
      }
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
