// The settings window's pages of behaviour, connection and lists.
#include "foundation/windows/chatconfig.h"

#include "foundation/chatsettings.h"
#include "foundation/configrules.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/transparency.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Builds the behaviour, proxy, server, privacy, perform and away pages and handles their edits.
// Text fields and sliders write to m_settings as they change, while away texts wait for the Save
// button. The ignore, perform and away lists show their settings lists row for row, and the
// handlers use a widget row directly as a settings index. Every addition or removal must therefore
// change both sides, and refreshLists refills the widgets from the settings. A page has to be
// built before the methods that touch its widgets are called.
QFrame *newPage(QWidget *parent) {
  auto *page = new QFrame(parent);
  page->setFrameShape(QFrame::StyledPanel);
  return page;
}

// Changes the label in place and returns the same pointer, so a call can be wrapped around
// makeLabel inside addWidget.
QLabel *note(QLabel *label) {
  label->setWordWrap(true);
  QFont f = label->font();
  f.setItalic(true);
  label->setFont(f);
  return label;
}

QPushButton *button(const char *name, const QString &text, QWidget *parent) {
  auto *b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

QListWidget *list(const char *name, QWidget *parent) {
  auto *l = new QListWidget(parent);
  l->setObjectName(QLatin1String(name));
  return l;
}

}  // namespace

// The page comes back parented to m_stack but not yet inserted as one of its pages, as with the
// other builders here.
QWidget *ChatConfig::buildGeneralPage() {
  QFrame *page = newPage(m_stack);
  auto *v = new QVBoxLayout(page);
  v->addWidget(makeLabel("Label3", QStringLiteral("Tavemo Behavior:"), page));
  auto *behaviour = new QGridLayout;
  behaviour->setContentsMargins(16, 0, 0, 0);
  behaviour->addWidget(makeCheck("Check15", QStringLiteral("&Auto Accept PM Connections"), page), 0, 0);
  behaviour->addWidget(makeCheck("Check11", QStringLiteral("&Auto Reconnect."), page), 0, 1);
  m_autoLogin = makeCheck("Check4", QStringLiteral("&Auto Login on Startup."), page);
  behaviour->addWidget(m_autoLogin, 1, 0);
  behaviour->addWidget(makeCheck("Check5", QStringLiteral("&Load On Windows Startup."), page), 1, 1);
  m_autoLoginNote = note(makeLabel(
      "LabelKeyring",
      QStringLiteral("Note: Passwords cannot be remembered without a keyring (Secret Service): "
                     "Auto Login asks for the password at every start."),
      page));
  // Starts hidden; ShowKeyringMissing decides whether it appears.
  m_autoLoginNote->hide();
  // Spans both columns of the grid, so the long note does not widen the column of the check boxes
  // above it.
  behaviour->addWidget(m_autoLoginNote, 2, 0, 1, 2);
  v->addLayout(behaviour);

  v->addWidget(makeLabel("Label4", QStringLiteral("Transparency:"), page));
  auto *trans = new QHBoxLayout;
  trans->setContentsMargins(16, 0, 0, 0);
  trans->addWidget(makeCheck("Check12", QStringLiteral("Enabled"), page));
  trans->addSpacing(12);
  trans->addWidget(makeLabel("Label5", QStringLiteral("Transparency Level:"), page));
  trans->addWidget(makeLabel("Label6", QStringLiteral("Less"), page));
  m_translevel = new QSlider(Qt::Horizontal, page);
  m_translevel->setObjectName(QStringLiteral("Slider2"));
  // Raising the minimum to 5 already moves a new slider from 0 to 5. The connection comes later,
  // so neither this nor setValue overwrites the stored level.
  m_translevel->setRange(5, 25);
  m_translevel->setValue(5);
  trans->addWidget(m_translevel, 1);
  trans->addWidget(makeLabel("Label10", QStringLiteral("More"), page));
  v->addLayout(trans);
  connect(m_translevel, &QSlider::valueChanged, this, [this](int value) {
    m_settings->Translevel = value;
    // The level is stored in either case, but the request goes out only while transparency is on.
    // Slider values 5 to 25 are sent as 50 to 250.
    if (m_settings->Trans == 1) Q_EMIT transparencyAllRequested(true, value * 10);
  });

  v->addWidget(makeLabel("Label11", QStringLiteral("Private Messages:"), page));
  auto *pms = new QVBoxLayout;
  pms->setContentsMargins(16, 0, 0, 0);
  pms->addWidget(makeCheck("Check8", QStringLiteral("Dim &Private Messages."), page));
  pms->addWidget(
      note(makeLabel("Label22",
                     QStringLiteral("Note: Private messages will only be displayed in active chats. "
                                    "If chat window is not present, they will be droped."),
                     page)));
  pms->addWidget(makeCheck("Check9", QStringLiteral("&Ignore M.O.T.D."), page));
  pms->addWidget(note(makeLabel(
      "Label23", QStringLiteral("Note: Message of the day will not be shown during login sequence."), page)));
  v->addLayout(pms);
  v->addStretch();
  return page;
}

// Can be called repeatedly with either value; false hides the note and clears the tooltip again.
// The check box itself stays usable.
void ChatConfig::ShowKeyringMissing(bool missing) {
  m_autoLoginNote->setVisible(missing);
  m_autoLogin->setToolTip(missing ? QStringLiteral("Passwords cannot be remembered without a keyring "
                                                   "(Secret Service): the login asks for the password.")
                                  : QString());
}

QWidget *ChatConfig::buildProxyPage() {
  QFrame *page = newPage(m_stack);
  auto *v = new QVBoxLayout(page);
  v->addWidget(makeCheck("Check3", QStringLiteral("Enable Proxy"), page));
  auto *grid = new QGridLayout;
  grid->setContentsMargins(16, 0, 0, 0);
  grid->addWidget(makeLabel("Label20", QStringLiteral("Host:"), page), 0, 0);
  m_proxyHost = new QComboBox(page);
  m_proxyHost->setObjectName(QStringLiteral("Combo1"));
  m_proxyHost->setEditable(true);
  // Host and port both start disabled, and nothing in this builder enables them.
  m_proxyHost->setEnabled(false);
  grid->addWidget(m_proxyHost, 0, 1);
  grid->addWidget(makeLabel("Label21", QStringLiteral("Port:"), page), 1, 0);
  m_proxyPort = new QLineEdit(page);
  m_proxyPort->setObjectName(QStringLiteral("Text1"));
  m_proxyPort->setEnabled(false);
  m_proxyPort->setMaximumWidth(80);
  grid->addWidget(m_proxyPort, 1, 1, Qt::AlignLeft);
  grid->setColumnStretch(1, 1);
  v->addLayout(grid);
  v->addStretch();
  // editTextChanged fires for typed text, for a picked entry and for text set by code, so filling
  // the box also writes the setting.
  connect(m_proxyHost, &QComboBox::editTextChanged, this,
          [this](const QString &t) { m_settings->proxyhost = t; });
  connect(m_proxyPort, &QLineEdit::textChanged, this,
          [this](const QString &t) { m_settings->proxyport = t; });
  return page;
}

QWidget *ChatConfig::buildServerPage() {
  QFrame *page = newPage(m_stack);
  auto *v = new QVBoxLayout(page);
  auto *grid = new QGridLayout;
  grid->addWidget(makeLabel("Label25", QStringLiteral("Server:"), page), 0, 0);
  m_serverHost = new QComboBox(page);
  m_serverHost->setObjectName(QStringLiteral("Combo2"));
  m_serverHost->setEditable(true);
  grid->addWidget(m_serverHost, 0, 1);
  grid->addWidget(makeLabel("Label28", QStringLiteral("Port:"), page), 1, 0);
  m_serverPort = new QComboBox(page);
  m_serverPort->setObjectName(QStringLiteral("Combo3"));
  m_serverPort->setEditable(true);
  grid->addWidget(m_serverPort, 1, 1);
  grid->setColumnStretch(1, 1);
  v->addLayout(grid);
  v->addSpacing(10);
  v->addWidget(makeCheck(
      "Check14", QStringLiteral("&Check Here if you are behind a firewall or using a router."), page));
  v->addWidget(
      note(makeLabel("Label29",
                     QStringLiteral("Port range for direct connections and file transfers that client "
                                    "is allowed to use..(try to keep a minimum of 100 ports free.."),
                     page)));
  auto *range = new QHBoxLayout;
  range->setContentsMargins(16, 0, 0, 0);
  // The default range is in place before textChanged is connected, so 2000 and 2100 show in the
  // boxes without being written to the settings.
  m_lowerRange = new QLineEdit(QStringLiteral("2000"), page);
  m_lowerRange->setObjectName(QStringLiteral("Text3"));
  m_upperRange = new QLineEdit(QStringLiteral("2100"), page);
  m_upperRange->setObjectName(QStringLiteral("Text4"));
  // Both ends of the range are treated alike so that they start out disabled together.
  for (QLineEdit *e : {m_lowerRange, m_upperRange}) {
    e->setEnabled(false);
    e->setMaximumWidth(80);
  }
  range->addWidget(m_lowerRange);
  range->addWidget(makeLabel("Label30", QStringLiteral("-"), page));
  range->addWidget(m_upperRange);
  range->addStretch();
  v->addLayout(range);
  v->addStretch();
  connect(m_serverHost, &QComboBox::editTextChanged, this,
          [this](const QString &t) { m_settings->serverhost = t; });
  connect(m_serverPort, &QComboBox::editTextChanged, this,
          [this](const QString &t) { m_settings->serverport = t; });
  // The range ends are stored as plain text on each edit, with no check here that they are numbers
  // or in order.
  connect(m_lowerRange, &QLineEdit::textChanged, this,
          [this](const QString &t) { m_settings->lower_range = t; });
  connect(m_upperRange, &QLineEdit::textChanged, this,
          [this](const QString &t) { m_settings->upper_range = t; });
  return page;
}

QWidget *ChatConfig::buildPrivacyPage() {
  QFrame *page = newPage(m_stack);
  auto *v = new QVBoxLayout(page);
  m_ignore = list("List1", page);
  v->addWidget(m_ignore, 1);
  QPushButton *remove = button("Command6", QStringLiteral("Remove Selected"), page);
  v->addWidget(remove, 0, Qt::AlignRight);
  connect(remove, &QPushButton::clicked, this, [this] {
    const int row = m_ignore->currentRow();
    // currentRow is -1 when nothing is current. The upper bound guards the settings list in case
    // the widget holds more rows than it does.
    if (row < 0 || row >= m_settings->IgnoreList.size()) return;
    m_settings->IgnoreList.removeAt(row);
    // takeItem only detaches the item and hands over its ownership, so it must be deleted here.
    // Without this step the later rows would no longer match their settings indexes.
    delete m_ignore->takeItem(row);
  });
  return page;
}

QWidget *ChatConfig::buildPerformPage() {
  QFrame *page = newPage(m_stack);
  auto *v = new QVBoxLayout(page);
  v->addWidget(makeCheck("Check10", QStringLiteral("On &Join Perform:"), page));
  m_perform = list("List2", page);
  v->addWidget(m_perform, 1);
  auto *row = new QHBoxLayout;
  row->addStretch();
  QPushButton *add = button("Command7", QStringLiteral("Add Command"), page);
  QPushButton *remove = button("Command8", QStringLiteral("Remove Selected"), page);
  row->addWidget(add);
  row->addWidget(remove);
  v->addLayout(row);
  v->addWidget(note(makeLabel(
      "Label24",
      QStringLiteral(
          "Note: The commands listed above will be executed after the sign-on sequence is complete"),
      page)));
  // Adding needs a prompt and so has its own method; removing is done at once, by the same paired
  // steps as on the privacy page.
  connect(add, &QPushButton::clicked, this, &ChatConfig::addPerformCommand);
  connect(remove, &QPushButton::clicked, this, [this] {
    const int r = m_perform->currentRow();
    if (r < 0 || r >= m_settings->PerformList.size()) return;
    m_settings->PerformList.removeAt(r);
    delete m_perform->takeItem(r);
  });
  return page;
}

// Opens the prompt and returns; the command is added only when the prompt is accepted.
void ChatConfig::addPerformCommand() {
  QInputDialog *input = NewPrompt(QStringLiteral("New perform command"),
                                  QStringLiteral("Enter New Command Begining with a /"), this);
  input->setObjectName(QStringLiteral("PerformInput"));
  input->setTextValue(QStringLiteral("/join Tavemo General Chat"));
  connect(input, &QInputDialog::textValueSelected, this, [this](const QString &answer) {
    // Both checks come before either list is touched, so a refused command leaves settings and
    // widget as they were.
    if (!ConfigRules::AcceptPerformCommand(m_settings->PerformList, answer)) return;
    if (!CheckWireText(QStringLiteral("perform command"), answer, this)) return;
    // Both appends go to the end, which keeps the new command at the same index on each side.
    m_settings->PerformList.append(answer);
    m_perform->addItem(answer);
  });
  input->open();
}

QWidget *ChatConfig::buildAwayPage() {
  QFrame *page = newPage(m_stack);
  auto *v = new QVBoxLayout(page);
  m_away = list("List4", page);
  v->addWidget(m_away, 1);
  m_awayText = new QPlainTextEdit(page);
  m_awayText->setObjectName(QStringLiteral("Text2"));
  m_awayText->setMaximumHeight(90);
  v->addWidget(m_awayText);
  auto *row = new QHBoxLayout;
  row->addStretch();
  m_awaySave = button("Command11", QStringLiteral("Save"), page);
  // Save stays off until there is something to store: a key press in the text box enables it
  // through eventFilter.
  m_awaySave->setEnabled(false);
  QPushButton *add = button("Command5", QStringLiteral("Add New"), page);
  QPushButton *remove = button("Command4", QStringLiteral("Remove"), page);
  row->addWidget(m_awaySave);
  row->addWidget(add);
  row->addWidget(remove);
  v->addLayout(row);
  connect(m_away, &QListWidget::itemClicked, this,
          [this](QListWidgetItem *item) { awaySelected(m_away->row(item)); });
  m_awayText->installEventFilter(this);  // a key typed there enables "Save"
  connect(m_awaySave, &QPushButton::clicked, this, &ChatConfig::awayStore);
  connect(add, &QPushButton::clicked, this, &ChatConfig::newAwayRequested);
  connect(remove, &QPushButton::clicked, this, &ChatConfig::awayRemove);
  return page;
}

// Shows the stored text of one row for editing. An invalid row, such as -1, leaves the editor
// unchanged.
void ChatConfig::awaySelected(int row) {
  if (row < 0 || row >= m_settings->AwayMessages.size()) return;
  // Silences the text box's own signals while the stored text is loaded, so listeners do not take
  // it for an edit.
  const QSignalBlocker block(m_awayText);
  m_awayText->setPlainText(m_settings->AwayMessages.at(row).text);
  m_awayText->setEnabled(true);
  // The box now equals the stored message, so Save is switched off until the next key press.
  m_awaySave->setEnabled(false);
}

// Stores into the current row of the list. The title is not changed, so the list widget needs no
// update.
void ChatConfig::awayStore() {
  const int row = m_away->currentRow();
  if (row < 0 || row >= m_settings->AwayMessages.size()) return;
  // On a refusal the method returns with Save still enabled, so the text can be corrected and
  // stored again.
  if (!CheckWireText(QStringLiteral("away message"), m_awayText->toPlainText(), this)) return;
  m_settings->AwayMessages[row].text = m_awayText->toPlainText();
  m_awaySave->setEnabled(false);
}

// Removes the current message, empties the editor and then moves to the first remaining message,
// if there is one.
void ChatConfig::awayRemove() {
  const int row = m_away->currentRow();
  if (row < 0 || row >= m_settings->AwayMessages.size()) return;
  m_settings->AwayMessages.removeAt(row);
  delete m_away->takeItem(row);
  {
    // The inner block ends the silence as soon as the box is cleared; the steps below run with
    // signals working again.
    const QSignalBlocker block(m_awayText);
    m_awayText->clear();
  }
  // Disabled first for the case that the list is now empty; otherwise awaySelected enables the box
  // again.
  m_awayText->setEnabled(false);
  m_awaySave->setEnabled(false);
  if (m_away->count() > 0) {
    // Selecting a row by code does not emit itemClicked, so awaySelected has to be called
    // explicitly. Removing row 2 of three messages leaves two, and row 0 is then loaded.
    m_away->setCurrentRow(0);
    awaySelected(0);
  }
}

// Brings the three list widgets in line with the settings. The away editor is not reloaded, so
// text being typed there is kept.
void ChatConfig::refreshLists() {
  const auto fill = [](QListWidget *w, const QStringList &items) {
    // Must be read before clear(), which resets it to -1. The selection is kept by position: row 1
    // is restored in a list of three, while row 4 is out of range and leaves nothing current.
    const int row = w->currentRow();
    // Keeps the refill from being reported as changes of selection; the view still updates,
    // because its model is a separate object.
    const QSignalBlocker block(w);
    w->clear();
    w->addItems(items);
    if (row >= 0 && row < w->count()) w->setCurrentRow(row);
  };
  fill(m_ignore, m_settings->IgnoreList);
  fill(m_perform, m_settings->PerformList);
  QStringList titles;
  // as_const keeps the loop from detaching the shared Qt list and copying it.
  for (const AwayMessage &m : std::as_const(m_settings->AwayMessages)) titles << m.title;
  fill(m_away, titles);
}
