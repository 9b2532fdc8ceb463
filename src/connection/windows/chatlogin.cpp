/*
 * Shows the saved accounts and drives a login attempt from one button, whose state in m_button
 * decides what a press does. A press on a saved account goes through startLogin, which may first
 * wait for the keyring or ask for a password, and ends in proceedLogin, which only emits a signal:
 * the connection is made elsewhere. A lost connection takes another way in: a one-shot check
 * starts a countdown, and its end presses the same button. Prompts, keyring answers and timers
 * come back later through the event loop, so their handlers check again that the row and the
 * button state still fit.
 */
#include "connection/windows/chatlogin.h"

#include "foundation/linkpolicy.h"
#include "connection/windows/chatnewuser.h"
#include "connection/loginbutton.h"
#include "connection/newaccountrules.h"
#include "connection/secretstore.h"
#include "connection/serverlink.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/windows/formpos.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "foundation/version.h"
#include "foundation/twips.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/openlink.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kNoKeyringText = QStringLiteral("Passwords cannot be remembered without a keyring (Secret Service).");

// Draws a head and shoulders on 16 by 16 pixels, blue for a saved account. The placeholder is grey
// with a green plus, whose two strokes cross at (12, 5).
QIcon drawRowPicture(bool account) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(account ? QColor(0x2f, 0x6f, 0xc0) : QColor(0x9a, 0x9a, 0x9a));
  p.drawEllipse(QRectF(5, 1, 6, 6));
  p.drawRoundedRect(QRectF(2, 8, 12, 7), 3, 3);
  if (!account) {
    p.setPen(QPen(QColor(0x20, 0xa0, 0x20), 2));
    p.drawLine(QPointF(12, 2), QPointF(12, 8));
    p.drawLine(QPointF(9, 5), QPointF(15, 5));
  }
  return QIcon(pixmap);
}

// Picture 1 (a saved account) and picture 3 (the placeholder), drawn once:
// the list is refilled at every login, and Qt caches each picture it paints.
QIcon rowPicture(bool account) {
  static const QIcon saved = drawRowPicture(true);
  static const QIcon placeholder = drawRowPicture(false);
  return account ? saved : placeholder;
}

}  // namespace

// The signals are connected before Load runs, because the first Load does not fill the list
// itself: it relies on rowsChanged from the account model to call fillList.
ChatLogin::ChatLogin(Session *session, ChatSettings *settings, SecretStore *secrets, QWidget *parent)
    : QWidget(parent), m_session(session), m_settings(settings), m_secrets(secrets), m_accounts(secrets) {
  setObjectName(QStringLiteral("ChatLogin"));
  setWindowTitle(QStringLiteral("Tavemo Chat Login."));
  buildWindow();
  buildMenu();

  connect(&m_accounts, &SavedAccountList::rowsChanged, this, &ChatLogin::fillList);
  connect(&m_accounts, &SavedAccountList::passwordLookupDone, this, &ChatLogin::passwordLookupDone);
  connect(&m_countdown, &ReconnectCountdown::step, this,
          [this](int n) { setButton(loginbutton::State::Countdown, n); });
  connect(&m_countdown, &ReconnectCountdown::finished, this, &ChatLogin::countdownFinished);
  if (m_settings) {
    // reconnectCheck does not repeat itself while the setting forbids it, so a change of the
    // setting has to schedule the next run.
    connect(m_settings, &ChatSettings::checkChanged, this, [this](ChatSettings::Check check, int) {
      if (check == ChatSettings::Check::autoreconnect) scheduleReconnectCheck();
    });
  }
  if (m_secrets) {
    connect(m_secrets, &SecretStore::keyringKnown, this, [this] { m_keyringNote->setVisible(keyringMissing()); });
    // An account added later needs the keyring too.
    connect(&m_accounts, &SavedAccountList::rowsChanged, this, &ChatLogin::checkKeyring);
  }
  Load();
}

ChatLogin::~ChatLogin() {
  // Both are deleted while the members still exist. Child widgets left to the base class
  // destructor go only after m_accounts and the other members are gone.
  delete m_question;
  delete m_passwordPrompt;
}

void ChatLogin::buildWindow() {
  auto *layout = new QVBoxLayout(this);
  m_list = new QTreeWidget(this);
  m_list->setObjectName(QStringLiteral("ListView1"));
  // The password never has a column: it stays in the account model.
  m_list->setColumnCount(1);
  m_list->setHeaderLabels({QStringLiteral("Nickname")});
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(m_list, 1);

  m_keyringNote = new QLabel(kNoKeyringText, this);
  m_keyringNote->setObjectName(QStringLiteral("LabelKeyring"));
  m_keyringNote->setTextFormat(Qt::PlainText);
  m_keyringNote->setToolTip(
      QStringLiteral("No desktop keyring answers: the password is asked for at each login and kept "
                     "nowhere else."));
  m_keyringNote->hide();
  layout->addWidget(m_keyringNote);

  auto *status = new QHBoxLayout;
  auto *statusCaption = new QLabel(QStringLiteral("Connection Status:"), this);
  statusCaption->setObjectName(QStringLiteral("Label2"));
  m_state = new QLabel(QStringLiteral("Connection Closed"), this);
  m_state->setObjectName(QStringLiteral("Label3"));
  status->addWidget(statusCaption);
  status->addWidget(m_state, 1);
  layout->addLayout(status);

  auto *buttons = new QHBoxLayout;
  m_login = new QPushButton(loginbutton::caption(m_button), this);
  m_login->setObjectName(QStringLiteral("XPButton4"));
  m_login->setDefault(true);
  m_settingsButton = new QPushButton(QStringLiteral("Edit &Settings.."), this);
  m_settingsButton->setObjectName(QStringLiteral("Command1"));
  m_homepage = new QPushButton(QStringLiteral("Homepage.."), this);
  m_homepage->setObjectName(QStringLiteral("Command2"));
  buttons->addWidget(m_login, 1);
  buttons->addWidget(m_settingsButton);
  buttons->addWidget(m_homepage);
  layout->addLayout(buttons);

  m_version = new QLabel(QStringLiteral("Version: ") + ClientVersionText(), this);
  m_version->setObjectName(QStringLiteral("Label6"));
  layout->addWidget(m_version, 0, Qt::AlignRight);

  connect(m_login, &QPushButton::clicked, this, &ChatLogin::loginButtonClicked);
  connect(m_settingsButton, &QPushButton::clicked, this, [this] { Q_EMIT settingsRequested(); });
  connect(m_homepage, &QPushButton::clicked, this, &ChatLogin::openHomepage);
  connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
    // A row the member picks sets the caption; rows the program picks do not.
    if (!m_programSelect) ResetLoginButton();
    updateButtonEnabled();
  });
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { loginButtonClicked(); });
  connect(m_list, &QTreeWidget::customContextMenuRequested, this, &ChatLogin::showAccountMenu);
}

void ChatLogin::buildMenu() {
  m_menu = new QMenu(QStringLiteral("userlist"), this);
  m_menu->setObjectName(QStringLiteral("userlist"));
  m_temp = m_menu->addAction(QString());
  m_temp->setObjectName(QStringLiteral("temp"));
  QAction *add = m_menu->addAction(QStringLiteral("&Add Existing Account.."));
  add->setObjectName(QStringLiteral("addquick"));
  m_modify = m_menu->addAction(QStringLiteral("&Modify Selected Account"));
  m_modify->setObjectName(QStringLiteral("modify"));
  m_menu->addSeparator()->setObjectName(QStringLiteral("a2"));
  m_remove = m_menu->addAction(QStringLiteral("&Remove Selected Account.."));
  m_remove->setObjectName(QStringLiteral("removeacc"));

  connect(add, &QAction::triggered, this, [this] { showNewUser(); });
  connect(m_modify, &QAction::triggered, this, [this] {
    // The name as it was when the menu opened, taken from the data because the visible text has
    // its ampersands doubled.
    const QString name = m_temp->data().toString();
    if (!name.isEmpty()) showNewUser(name);
  });
  connect(m_remove, &QAction::triggered, this, &ChatLogin::removeSelected);
}

// Puts the window back into its starting state, whatever attempt, wait or countdown was left over.
// It may run many times, but the stored accounts are read only on the first run; later runs refill
// the list from the model, which is still in memory.
void ChatLogin::Load() {
  m_countdown.stop();
  m_reconnectOn = false;
  m_waitingForKeyring.clear();
  setButton(loginbutton::State::Login);
  m_list->setEnabled(true);
  m_login->setEnabled(true);
  resize(twips::toPixels(7016), twips::toPixels(4056));
  RestoreFormPos(this, true);
  if (!m_loadedOnce) {
    m_loadedOnce = true;
    // Asked before the passwords are, so a prompt for one knows the answer.
    if (!savedaccounts::decode(SavedAccountList::storedText()).isEmpty()) checkKeyring();
    m_accounts.load();
  } else {
    fillList();
  }
  selectRow(0);
  // The placeholder counts as a row too, so a count of 0 or 1 starts with sign-up and 2 or more
  // with login. This comes after selectRow, which leaves the caption alone.
  if (m_accounts.count() < 2) setButton(loginbutton::State::SignUp, 0, false);
  updateButtonEnabled();
  updateStateText();
  // Runs from the event loop, not from here: on the first load the constructor can return and the
  // owner can connect to connectRequested before a login starts.
  QTimer::singleShot(Clock::interval(1), this, &ChatLogin::autoLoginStep);
  startReconnectCheck();
}

void ChatLogin::Unload() {
  m_countdown.stop();
  // A check that is already scheduled cannot be taken back, but it finds this flag off and does
  // nothing.
  m_reconnectOn = false;
  m_accounts.SaveAccountList();
  if (m_newUser) m_newUser->close();
  // Hidden, not closed: closeEvent would ask for the end of the program.
  hide();
}

// Clearing the list loses the selection, so the row number is read first and put back afterwards,
// limited to the last row: with row 3 selected and 3 rows left, qMin(3, 2) selects row 2. The flag
// keeps the selection signals of the clearing from changing the caption.
void ChatLogin::fillList() {
  const int keep = selectedRow();
  m_programSelect = true;
  m_list->clear();
  for (const auto &row : m_accounts.rows()) {
    auto *item = new QTreeWidgetItem(m_list, {row.name});
    item->setIcon(0, rowPicture(!savedaccounts::isPlaceholder(row.name)));
  }
  m_programSelect = false;
  if (keep >= 0) selectRow(qMin(keep, m_accounts.count() - 1));
  updateButtonEnabled();
}

// Gives -1 when nothing is selected. The number also serves as an index into the model, since
// fillList adds the items in the order of rows().
int ChatLogin::selectedRow() const {
  const QList<QTreeWidgetItem *> items = m_list->selectedItems();
  return items.isEmpty() ? -1 : m_list->indexOfTopLevelItem(items.first());
}

std::optional<SavedAccount> ChatLogin::selectedAccount() const {
  const int row = selectedRow();
  // The upper bound covers a list row that the model no longer has.
  if (row < 0 || row >= m_accounts.count()) return std::nullopt;
  return m_accounts.rows().at(row);
}

void ChatLogin::selectRow(int row) {
  // A row out of range gives null, so callers may pass qMin(row, count - 1) even when the list is
  // empty.
  QTreeWidgetItem *item = m_list->topLevelItem(row);
  if (!item) return;
  m_programSelect = true;
  m_list->setCurrentItem(item);
  item->setSelected(true);
  // Set to false, not to its earlier value: a caller that uses the flag itself, as fillList does,
  // must be done with it before calling.
  m_programSelect = false;
  updateButtonEnabled();
}

QString ChatLogin::caption() const {
  return m_login->text();
}

// The one place that changes m_button, so that state and caption move together. A state with an
// empty tip leaves the earlier tip standing.
void ChatLogin::setButton(loginbutton::State state, int countdown, bool withTip) {
  m_button = state;
  m_login->setText(loginbutton::caption(state, countdown));
  const QString tip = loginbutton::tip(state);
  if (withTip && !tip.isEmpty()) m_login->setToolTip(tip);
  updateButtonEnabled();
}

void ChatLogin::updateButtonEnabled() {
  // Nothing to log in with, nothing to sign up from: only a running
  // attempt or countdown may still be pressed.
  using loginbutton::State;
  if (selectedRow() < 0 && (m_button == State::Login || m_button == State::SignUp))
    m_login->setEnabled(false);
  else if (selectedRow() >= 0)
    m_login->setEnabled(true);
}

void ChatLogin::ResetLoginButton() {
  const auto account = selectedAccount();
  setButton(loginbutton::resetState(account ? account->name : QString(), account.has_value()));
}

void ChatLogin::EnableLoginControls() {
  m_login->setEnabled(true);
  m_list->setEnabled(true);
  updateButtonEnabled();
}

void ChatLogin::Clicker() {
  loginButtonClicked();
}

void ChatLogin::SelectAccountAndLogin(const QString &nick) {
  const int row = m_accounts.find(nick);
  if (row < 0) return;
  selectRow(row);
  Clicker();
}

// Clicks, double clicks, Enter, the automatic login and the finished countdown all end here. What
// happens depends on m_button alone, so a caller that wants a login must make sure the state is
// Login first.
void ChatLogin::loginButtonClicked() {
  switch (loginbutton::pressFor(m_button)) {
    case loginbutton::Press::AskSignUp:
      askSignUp();
      return;
    case loginbutton::Press::Cancel:
      cancelAttempt();
      return;
    case loginbutton::Press::Login:
      startLogin();
      return;
    case loginbutton::Press::StopCountdown:
      stopCountdownByPress();
      return;
  }
}

void ChatLogin::askSignUp() {
  if (m_question) return;
  m_question = OpenBox(QMessageBox::Question, QStringLiteral("Aready a Tavemo Member?"),
                       QStringLiteral("Do you already have an account registered with Tavemo Chat Service?"),
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
  // The box does not block; the handler runs once it closes. "No" connects for a sign-up, while
  // "Yes" only opens the dialog for an existing account and connects nothing.
  WhenBoxCloses(m_question, this, [this](QMessageBox::StandardButton answer) {
    if (answer == QMessageBox::No) {
      Q_EMIT connectRequested(ConnectPurpose::SignUp);
      setButton(loginbutton::State::Cancel);
      m_list->setEnabled(false);
    } else if (answer == QMessageBox::Yes) {
      showNewUser();
    } else {
      ResetLoginButton();
    }
  });
}

// Goes on only with a saved account whose password is at hand. Otherwise it ends in a reset
// caption, a prompt or a wait for the keyring, and the prompt or the keyring's answer resumes the
// login later.
void ChatLogin::startLogin() {
  const int row = selectedRow();
  const auto account = selectedAccount();
  // Never log in as the placeholder, whatever the caption said.
  if (!account || savedaccounts::isPlaceholder(account->name)) {
    ResetLoginButton();
    return;
  }
  // Tested before the empty password: a refused account still has its password in the row, and
  // without this test the same one would go out again.
  if (m_refused.contains(account->name.toLower())) {
    askPassword(account->name,
                m_accounts.passwordFromKeyring(row)
                    ? QStringLiteral("The server refused the saved password. The one typed here "
                                     "replaces it once the login succeeds.\n")
                    : QStringLiteral("The server refused the password.\n"));
    return;
  }
  if (account->password.isEmpty()) {
    if (m_accounts.passwordPending(row)) {
      // The keyring has not answered yet: the attempt waits for it.
      m_waitingForKeyring = account->name.toLower();
      // A press during the wait now reaches cancelAttempt, which clears the name.
      // passwordLookupDone goes on only while the name and this state still stand.
      setButton(loginbutton::State::Cancel);
      m_list->setEnabled(false);
      return;
    }
    askPassword(account->name);
    return;
  }
  proceedLogin();
}

// The signal carries no account, so the right row must be selected before the call. The disabled
// list then keeps the member from selecting another one during the attempt.
void ChatLogin::proceedLogin() {
  Q_EMIT connectRequested(ConnectPurpose::Login);
  setButton(loginbutton::State::Cancel);
  m_list->setEnabled(false);
}

void ChatLogin::passwordLookupDone(const QString &name) {
  // Answers arrive for other accounts as well, or after the wait was cancelled; those are ignored
  // here.
  if (m_waitingForKeyring.isEmpty() || m_waitingForKeyring != name.toLower()) return;
  m_waitingForKeyring.clear();
  if (m_button != loginbutton::State::Cancel) return;
  const auto account = selectedAccount();
  if (!account || account->name.toLower() != name.toLower()) return;
  if (!account->password.isEmpty()) {
    proceedLogin();
    return;
  }
  // The button must be back in the Login state before the prompt opens, because the prompt's
  // handler drops the typed password in any other state.
  ResetLoginButton();
  m_list->setEnabled(true);
  askPassword(account->name);
}

void ChatLogin::checkKeyring() {
  if (!m_secrets) return;
  // Without a saved account nothing needs the keyring, nor its library.
  bool saved = false;
  for (const SavedAccount &row : m_accounts.rows()) saved = saved || !savedaccounts::isPlaceholder(row.name);
  // The first Load calls this before the accounts are loaded, so the stored text has to tell
  // whether there are any.
  if (saved || !savedaccounts::decode(SavedAccountList::storedText()).isEmpty()) m_secrets->checkKeyring();
  m_keyringNote->setVisible(keyringMissing());
}

// Only Absent counts as missing. In any other state the note stays hidden, and keyringKnown brings
// it up to date later.
bool ChatLogin::keyringMissing() const {
  return m_secrets && m_secrets->keyring() == SecretStore::Keyring::Absent;
}

// Opens the prompt and returns at once; the login goes on in the handler of finished. A reason
// given by the caller takes precedence over the text about the missing keyring.
void ChatLogin::askPassword(const QString &name, const QString &why) {
  // One prompt at a time; one already answered is on its way out.
  if (m_passwordPrompt && m_passwordPrompt->isVisible()) return;
  const QString reason = why.isEmpty() && keyringMissing() ? kNoKeyringText + QLatin1Char('\n') : why;
  // Two different passwords must never go out as one: a character the wire
  // cannot carry is refused with the prompt still open on what was typed.
  QInputDialog *prompt = NewPrompt(
      QStringLiteral("Tavemo Chat Login."),
      reason + QStringLiteral("Password for ") + name + QLatin1Char(':'), this, [this](const QString &typed) {
        return CheckWireText(QStringLiteral("password"), typed, m_passwordPrompt, FieldKind::Secret);
      });
  prompt->setTextEchoMode(QLineEdit::Password);
  if (auto *edit = prompt->findChild<QLineEdit *>()) {
    edit->setMaxLength(newaccount::kPasswordMax);
    // Keeps the characters 0x02 and 0x03 from being entered at all; other characters are judged by
    // the check above when the prompt is accepted.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\x02\\x03]*")), edit));
  }
  m_passwordPrompt = prompt;
  connect(prompt, &QInputDialog::finished, this, [this, prompt, name](int result) {
    const QString typed = prompt->textValue();
    if (result != QDialog::Accepted || typed.isEmpty()) return;
    // The row is looked up again by name, since rows may have moved while the prompt was open. An
    // account removed meanwhile, or a button that has left the Login state, ends it here.
    const int row = m_accounts.find(name);
    if (row < 0 || m_button != loginbutton::State::Login) return;
    // Cleared so that the new password is sent instead of asked for again. If the server refuses
    // this one too, PasswordRefused puts the name back.
    m_refused.remove(name.toLower());
    m_accounts.update(row, m_accounts.rows().at(row).name, typed);
    selectRow(row);
    proceedLogin();
  });
  prompt->open();
}

void ChatLogin::cancelAttempt() {
  // Cleared first, so that a keyring answer still under way finds no login waiting for it.
  m_waitingForKeyring.clear();
  // The session ends the connection and closes the sign-up form.
  Q_EMIT cancelRequested();
  m_list->setEnabled(true);
  ResetLoginButton();
}

void ChatLogin::stopCountdownByPress() {
  stopReconnectCheck();
  // Without this a later check would find the relogin still wanted and could start the countdown
  // again.
  if (m_session) m_session->ReconnectWanted = false;
  ResetLoginButton();
  // The member took over: the list is usable again.
  m_list->setEnabled(true);
}

// Selects the row of the session's nick even when no automatic login is pending. The login itself
// also needs a closed link and the Login state, so it does not disturb an attempt the member has
// already begun.
void ChatLogin::autoLoginStep() {
  if (!m_session || m_session->MyNick.isEmpty()) return;
  const int row = m_accounts.find(m_session->MyNick);
  if (row < 0) return;
  selectRow(row);
  if (m_session->AutoLoginPending && m_linkState == ServerLink::Closed && m_button == loginbutton::State::Login)
    loginButtonClicked();
}

void ChatLogin::startReconnectCheck() {
  m_reconnectOn = true;
  scheduleReconnectCheck();
}

void ChatLogin::stopReconnectCheck() {
  m_reconnectOn = false;
  m_countdown.stop();
}

void ChatLogin::restartReconnect() {
  const auto account = selectedAccount();
  if (account && savedaccounts::isPlaceholder(account->name)) return;
  // reconnectCheck starts a countdown only from the Login state, so the button left over from the
  // failed attempt is set back first.
  setButton(loginbutton::State::Login);
  startReconnectCheck();
}

void ChatLogin::scheduleReconnectCheck() {
  QTimer::singleShot(Clock::interval(1), this, &ChatLogin::reconnectCheck);
}

// Runs once for each time it is scheduled. If it returns with m_reconnectOn still set, a change of
// the autoreconnect setting or a new startReconnectCheck brings it back; where a relogin is not
// wanted or not possible, it switches the flag off.
void ChatLogin::reconnectCheck() {
  if (!m_reconnectOn || m_countdown.running() || !m_session) return;
  const bool allowed = m_settings ? m_settings->autoreconnect == 1 : false;
  // Waits, switched on, until both switches allow it.
  if (!m_session->AutoReconnectFlag || !allowed) return;
  if (!m_session->ReconnectWanted || m_linkState == ServerLink::Connected || m_session->MyNick.isEmpty()) {
    m_reconnectOn = false;
    return;
  }
  const int row = m_accounts.find(m_session->MyNick);
  if (row < 0) {
    m_reconnectOn = false;
    return;
  }
  selectRow(row);
  m_list->setEnabled(false);
  if (m_button != loginbutton::State::Login) {
    m_reconnectOn = false;
    return;
  }
  // m_reconnectOn stays on during the countdown, because countdownFinished logs in only while it
  // is set.
  m_countdown.start();
}

void ChatLogin::countdownFinished() {
  if (!m_reconnectOn) return;
  m_reconnectOn = false;
  // The button still shows the countdown here, and a press in that state would stop the relogin
  // instead of logging in.
  setButton(loginbutton::State::Login);
  loginButtonClicked();
}

void ChatLogin::ShowLinkState(int state) {
  // Kept not just for the status text: the automatic login and the relogin check read it to see
  // whether a connection exists.
  m_linkState = state;
  updateStateText();
}

void ChatLogin::updateStateText() {
  const QString text = loginbutton::stateText(m_linkState);
  if (m_state->text() != text) m_state->setText(text);
}

void ChatLogin::openHomepage() {
  const QUrl page(ChatSettings::homePage());
  if (IsWebAddress(page)) OpenLinkOutside(page, this);
}

void ChatLogin::showAccountMenu(const QPoint &pos) {
  const auto account = selectedAccount();
  const bool saved = account && !savedaccounts::isPlaceholder(account->name);
  const QString name = saved ? account->name : QString();
  // A menu takes a single ampersand as the mark of a shortcut letter. "a&b" becomes "a&&b" and is
  // shown as "a&b", while the data below keeps the plain name.
  m_temp->setText(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
  m_temp->setData(name);
  m_modify->setEnabled(saved);
  m_remove->setEnabled(saved);
  m_menu->popup(m_list->viewport()->mapToGlobal(pos));
}

void ChatLogin::removeSelected() {
  const int row = selectedRow();
  const auto account = selectedAccount();
  if (!account || account->name.isEmpty() || savedaccounts::isPlaceholder(account->name)) return;
  m_accounts.remove(row);
  // A row stays selected and the caption follows it: never a login as the
  // placeholder.
  selectRow(qMin(row, m_accounts.count() - 1));
  ResetLoginButton();
}

void ChatLogin::showNewUser(const QString &name) {
  // The dialog is made once and used again. The pointer turns null if the dialog is deleted, and
  // then the next call makes and connects a new one.
  if (!m_newUser) {
    m_newUser = new ChatNewUser(&m_accounts, m_settings, this);
    Q_EMIT windowCreated(m_newUser);
    connect(m_newUser, &ChatNewUser::accountAdded, this, [this](int row) {
      selectRow(row);
      if (m_list->isEnabled()) m_list->setFocus();
      // Needed because selectRow leaves the caption as it was, which may still be the one for
      // signing up.
      setButton(loginbutton::State::Login);
    });
  }
  if (!name.isEmpty()) m_newUser->setUserName(name);
  if (m_newUser->isVisible()) {
    m_newUser->showNormal();
    m_newUser->activateWindow();
    m_newUser->raise();
    return;
  }
  // Set before show(), since a change of modality has no effect on a window that is already
  // visible.
  m_newUser->setWindowModality(Qt::WindowModal);
  m_newUser->show();
}

ChatNewUser *ChatLogin::newUserDialog() const {
  return m_newUser;
}

QWidget *ChatLogin::pendingPrompt() const {
  if (m_question) return m_question;
  return m_passwordPrompt;
}

void ChatLogin::PasswordRefused(const QString &name) {
  // Names without a saved row are not recorded. The refused password stays in its row; startLogin
  // looks at this set before using it.
  if (m_accounts.find(name) >= 0) m_refused.insert(name.toLower());
}

void ChatLogin::UpdateStoredPassword(const QString &value) {
  if (m_session) m_accounts.UpdateStoredPassword(m_session->MyNick, value);
}

void ChatLogin::StoreRegisteredAccount(const QString &nick, const QString &password) {
  const int row = m_accounts.StoreRegisteredAccount(nick, password);
  selectRow(row);
  if (m_list->isEnabled()) m_list->setFocus();
  setButton(loginbutton::State::Login, 0, false);
}

void ChatLogin::closeEvent(QCloseEvent *event) {
  // Closed by the member or the session: save, then the program ends.
  event->ignore();
  m_accounts.SaveAccountList();
  Q_EMIT exitRequested();
}

void ChatLogin::keyPressEvent(QKeyEvent *event) {
  // Enter presses the button that has the keyboard, as Space does, and the
  // login button, whatever its caption, when none has: a default button
  // acts by itself only inside a dialog.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter on the number pad comes with KeypadModifier, so that one is allowed. With Shift, Ctrl or
  // another modifier the key goes to the base class.
  if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
    auto *focused = qobject_cast<QPushButton *>(focusWidget());
    QPushButton *button = focused ? focused : m_login;
    if (button->isEnabled()) button->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ChatLogin::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
  // Without a function set, a tray is taken to be present and the window hides.
  if (m_trayPresent && !m_trayPresent()) return;
  // Hiding waits until the change of state has been handled. The member may have restored the
  // window by then, so it is checked again.
  QTimer::singleShot(0, this, [this] {
    if (!isMinimized()) return;
    m_trayHiding.hideMinimised();
    Q_EMIT trayImageRequested(1);
  });
}

void ChatLogin::setVisible(bool visible) {
  // m_trayHiding is told before the window appears, so that it can act on the window state first.
  if (visible) m_trayHiding.showing();
  QWidget::setVisible(visible);
}
