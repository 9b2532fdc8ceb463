/*
 * Shows the chat settings in one window of eight pages and carries values both ways between its
 * controls and the ChatSettings object it is given. The constructor builds the title, the page
 * list, the stacked pages and the buttons, connects them, and only then loads the values. A click
 * on a check box is written to the settings at once; a change announced by the settings comes back
 * to set the box and enable the controls that depend on it. Cancelling or closing only hides the
 * window, so it can be shown again on any page.
 */
#include "foundation/windows/chatconfig.h"

#include "foundation/chatsettings.h"
#include "foundation/configrules.h"
#include "foundation/eventsounds.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/transparency.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/plaintext.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Ties a check box, known by its object name, to the settings field it edits. The field is a
// pointer to member, so one table serves whichever ChatSettings object it is applied to.
struct CheckBinding {
  const char *name;
  int ChatSettings::*box;
};

// Read in both directions: from a clicked box to its field, and from a changed setting to its box.
// The names must match those passed to makeCheck; a box with no row here stores nothing when
// clicked.
const CheckBinding kCheckBindings[] = {
    {"Check1", &ChatSettings::underline},   {"Check2", &ChatSettings::bold},
    {"Check3", &ChatSettings::useproxy},    {"Check4", &ChatSettings::autologin},
    {"Check5", &ChatSettings::autostart},   {"Check6", &ChatSettings::smiles},
    {"Check7", &ChatSettings::Play},        {"Check8", &ChatSettings::ignorepms},
    {"Check9", &ChatSettings::ignoremotd},  {"Check10", &ChatSettings::autojoin},
    {"Check11", &ChatSettings::autoreconnect}, {"Check12", &ChatSettings::Trans},
    {"Check13", &ChatSettings::timestamp},  {"Check14", &ChatSettings::Tunnel},
    {"Check15", &ChatSettings::autoaccept},
};

// Gives null for a name without a row, so callers test the result before using it.
const CheckBinding *bindingNamed(const QString &name) {
  for (const CheckBinding &b : kCheckBindings)
    if (name == QLatin1String(b.name)) return &b;
  return nullptr;
}

// The table holds fields, not Check values, so each field is turned into its Check by checkOf and
// compared.
const CheckBinding *bindingFor(ChatSettings::Check check) {
  for (const CheckBinding &b : kCheckBindings)
    if (ChatSettings::checkOf(b.box) == check) return &b;
  return nullptr;
}

// 0 is unchecked and 1 checked; any other number, such as 2, shows as partially checked.
Qt::CheckState stateOf(int value) {
  return value == 0 ? Qt::Unchecked : value == 1 ? Qt::Checked : Qt::PartiallyChecked;
}

}  // namespace

// `settings` is used throughout and must not be null; `sounds` may be null, and its signal is then
// not connected.
ChatConfig::ChatConfig(ChatSettings *settings, EventSounds *sounds, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_sounds(sounds) {
  setObjectName(QStringLiteral("ChatConfig"));
  setWindowTitle(QStringLiteral("Tavemo Chat Settings."));
  setWindowIcon(QIcon::fromTheme(QStringLiteral("preferences-system")));
  setFixedSize(660, 540);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  m_titleBar = new QFrame(this);
  m_titleBar->setObjectName(QStringLiteral("Picture4"));
  auto *titleRow = new QHBoxLayout(m_titleBar);
  titleRow->setContentsMargins(10, 6, 10, 6);
  auto *icon = new QLabel(m_titleBar);
  icon->setObjectName(QStringLiteral("Image1"));
  icon->setPixmap(windowIcon().pixmap(24, 24));
  titleRow->addWidget(icon);
  m_title = makeLabel("Label7", m_settings->titleText, m_titleBar);
  QFont titleFont = m_title->font();
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
  m_title->setFont(titleFont);
  titleRow->addWidget(m_title, 1);
  outer->addWidget(m_titleBar);

  m_frame = new QFrame(this);
  m_frame->setObjectName(QStringLiteral("Picture2"));
  auto *body = new QHBoxLayout(m_frame);
  body->setContentsMargins(8, 8, 8, 8);
  auto *left = new QVBoxLayout;
  left->addWidget(makeLabel("Label8", QStringLiteral("Category"), m_frame));
  m_pagesList = new QListWidget(m_frame);
  m_pagesList->setObjectName(QStringLiteral("lstOptions"));
  m_pagesList->addItems(ConfigRules::pageNames());
  m_pagesList->setFixedWidth(120);
  left->addWidget(m_pagesList, 1);
  body->addLayout(left);

  auto *right = new QVBoxLayout;
  m_pageTitle = makeLabel("lbltitle", QStringLiteral("General"), m_frame);
  QFont pageFont = m_pageTitle->font();
  pageFont.setBold(true);
  m_pageTitle->setFont(pageFont);
  right->addWidget(m_pageTitle);
  m_stack = new QStackedWidget(m_frame);
  // The order here is the page number: it must match the rows of ConfigRules::pageNames(), and
  // switchPage relies on 5 being the privacy page and 7 the away page.
  m_pages = {buildGeneralPage(), buildColorsPage(),  buildSoundsPage(),  buildProxyPage(),
             buildServerPage(),  buildPrivacyPage(), buildPerformPage(), buildAwayPage()};
  for (int i = 0; i < kPages; ++i) {
    m_pages[i]->setObjectName(QStringLiteral("picOptions%1").arg(i));
    m_stack->addWidget(m_pages[i]);
  }
  right->addWidget(m_stack, 1);
  body->addLayout(right, 1);
  outer->addWidget(m_frame, 1);

  m_buttons = new QFrame(this);
  m_buttons->setObjectName(QStringLiteral("Picture11"));
  auto *buttonRow = new QHBoxLayout(m_buttons);
  buttonRow->setContentsMargins(8, 6, 8, 6);
  buttonRow->addStretch();
  auto addButton = [&](const char *name, const QString &text) {
    auto *b = new QPushButton(text, m_buttons);
    b->setObjectName(QLatin1String(name));
    buttonRow->addWidget(b);
    return b;
  };
  QPushButton *save = addButton("Command3", QStringLiteral("&Save Settings"));
  QPushButton *defaults = addButton("Command2", QStringLiteral("Restore Defaults"));
  QPushButton *cancel = addButton("Command1", QStringLiteral("Cancel"));
  outer->addWidget(m_buttons);

  // Saving does not hide the window by itself; that happens when the settings emit hideRequested,
  // connected below.
  connect(save, &QPushButton::clicked, m_settings, &ChatSettings::SaveSettings);
  connect(defaults, &QPushButton::clicked, this, &ChatConfig::restoreDefaults);
  connect(cancel, &QPushButton::clicked, this, &ChatConfig::hideWindow);
  connect(m_pagesList, &QListWidget::currentRowChanged, this, &ChatConfig::switchPage);

  connect(m_settings, &ChatSettings::checkChanged, this, &ChatConfig::checkChanged);
  connect(m_settings, &ChatSettings::hideRequested, this, &ChatConfig::hideWindow);
  connect(m_settings, &ChatSettings::themeApplyRequested, this, &ChatConfig::doallskins);
  // The last step of loading the settings: every control shows them.
  connect(m_settings, &ChatSettings::previewUpdateRequested, this, [this] {
    refreshFromSettings();
    UpdateColor();
  });
  if (m_sounds) connect(m_sounds, &EventSounds::rowsChanged, this, &ChatConfig::refreshSoundRows);

  // Load step: translucency, placement, theme, first page.
  ApplyTransparency(this, *m_settings);
  RestoreFormPos(this, true);
  DoSkin();
  // Comes after the connections and the filled stack, because the change of row is what runs
  // switchPage and shows the first page.
  m_pagesList->setCurrentRow(0);
  refreshFromSettings();
  UpdateColor();
}

ChatConfig::~ChatConfig() = default;

QCheckBox *ChatConfig::makeCheck(const char *name, const QString &text, QWidget *parent) {
  auto *box = new QCheckBox(text, parent);
  box->setObjectName(QLatin1String(name));
  m_checks.append(box);
  // Qt emits clicked for a click but not for setCheckState, so showing a value from the settings
  // does not write it back.
  connect(box, &QCheckBox::clicked, this, [this, box](bool on) {
    if (const CheckBinding *b = bindingNamed(box->objectName())) m_settings->setCheck(b->box, on ? 1 : 0);
  });
  return box;
}

QLabel *ChatConfig::makeLabel(const char *name, const QString &text, QWidget *parent) {
  auto *label = plainLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

int ChatConfig::currentPage() const {
  return m_pagesList->currentRow();
}

// A page outside 0 to kPages - 1, such as -1, leaves the current page as it is and just brings the
// window to the front.
void ChatConfig::ShowConfigPage(int page) {
  if (isMinimized()) showNormal();
  show();
  if (page >= 0 && page < kPages) m_pagesList->setCurrentRow(page);
  raise();
  activateWindow();
}

void ChatConfig::switchPage(int page) {
  // The list reports row -1 when it has no current row.
  if (page < 0 || page >= kPages) return;
  m_stack->setCurrentIndex(page);
  m_pageTitle->setText(m_pagesList->item(page)->text());
  if (page == 5 || page == 7) refreshLists();
  if (page == 7 && m_away->count() > 0) {
    m_away->setCurrentRow(0);
    // Called directly as well, since setCurrentRow signals nothing when row 0 is already the
    // current one.
    awaySelected(0);
  }
}

void ChatConfig::hideWindow() {
  // Stored here: at exit the window is hidden before the visible ones are saved.
  if (isVisible()) SaveFormPos(this);
  hide();
  Q_EMIT hidden();
}

void ChatConfig::closeEvent(QCloseEvent *event) {
  // Ignoring the event keeps Qt from closing the window itself, so the close button takes the same
  // path as Cancel: position stored, then hidden() emitted.
  event->ignore();
  hideWindow();
}

void ChatConfig::doallskins() {
  Q_EMIT allSkinsRequested();
}

// Runs for a change from any origin, including a click in this window, which arrives here by way
// of the settings. The dependent controls are updated even if no box is bound to the setting.
void ChatConfig::checkChanged(ChatSettings::Check check, int state) {
  using Check = ChatSettings::Check;
  if (const CheckBinding *b = bindingFor(check)) {
    if (auto *box = findChild<QCheckBox *>(QLatin1String(b->name))) {
      // Keeps the box from announcing a state that came from the settings in the first place.
      const QSignalBlocker block(box);
      box->setCheckState(stateOf(state));
    }
  }
  if (check == Check::useproxy) {
    m_proxyHost->setEnabled(state != 0);
    m_proxyPort->setEnabled(state != 0);
  } else if (check == Check::autojoin) {
    m_perform->setEnabled(state != 0);
  } else if (check == Check::Tunnel) {
    m_lowerRange->setEnabled(state != 0);
    m_upperRange->setEnabled(state != 0);
  } else if (check == Check::Trans) {
    m_translevel->setEnabled(state != 0);
    // Only a state of exactly 1 asks for transparency, while any nonzero state enables the slider.
    // The level is sent times ten: a Translevel of 5 goes out as 50.
    Q_EMIT transparencyAllRequested(state == 1, m_settings->Translevel * 10);
  } else if (check == Check::underline || check == Check::bold) {
    UpdateColor();
  }
}

// Reloads the controls in one pass, for the first load and whenever the settings ask for it.
void ChatConfig::refreshFromSettings() {
  m_title->setText(m_settings->titleText);
  for (QCheckBox *box : std::as_const(m_checks)) {
    if (const CheckBinding *b = bindingNamed(box->objectName())) {
      const QSignalBlocker block(box);
      box->setCheckState(stateOf(m_settings->*(b->box)));
    }
  }
  // Relies on a page having made a box named Check12, the one bound to Trans.
  findChild<QCheckBox *>(QStringLiteral("Check12"))->setEnabled(m_settings->transAllowed);
  {
    // Unlike clicked, a slider's valueChanged also fires when code sets the value, so both are
    // silenced while they are loaded.
    const QSignalBlocker a(m_translevel), b(m_autoScroll);
    m_translevel->setValue(m_settings->Translevel);
    m_autoScroll->setValue(m_settings->AutoScroll);
  }
  // What loading sets: the proxy boxes and the perform list follow their boxes.
  m_proxyHost->setEnabled(m_settings->useproxy != 0);
  m_proxyPort->setEnabled(m_settings->useproxy != 0);
  m_perform->setEnabled(m_settings->autojoin != 0);
  refreshTexts();
  paintSwatches();
  refreshSoundRows();
  refreshLists();
}

void ChatConfig::refreshTexts() {
  // The text is set last because clearing a combo box and adding items both change its edit text.
  // It need not be one of the items.
  const auto setCombo = [](QComboBox *combo, const QStringList &items, const QString &text) {
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    combo->setEditText(text);
  };
  setCombo(m_proxyHost, m_settings->proxyHosts, m_settings->proxyhost);
  setCombo(m_serverHost, m_settings->serverHosts, m_settings->serverhost);
  setCombo(m_serverPort, m_settings->serverPorts, m_settings->serverport);
  const std::pair<QLineEdit *, const QString *> edits[] = {{m_proxyPort, &m_settings->proxyport},
                                                           {m_lowerRange, &m_settings->lower_range},
                                                           {m_upperRange, &m_settings->upper_range}};
  for (const auto &[edit, text] : edits) {
    const QSignalBlocker block(edit);
    edit->setText(*text);
  }
}

void ChatConfig::restoreDefaults() {
  QMessageBox *box = OpenBox(QMessageBox::Question, QStringLiteral("Reset Configuration?"),
                             QStringLiteral("Reset Current Configuration?"), QMessageBox::Yes | QMessageBox::No, this);
  box->setObjectName(QStringLiteral("ResetQuestion"));
  // Nothing is reset until the box is answered; any answer but Yes leaves the settings alone.
  WhenBoxCloses(box, this, [this](QMessageBox::StandardButton answer) {
    if (answer != QMessageBox::Yes) return;
    // Changes the settings object first; the calls after it then read the new values back into the
    // controls.
    ConfigRules::RestoreDefaults(*m_settings);
    refreshTexts();
    {
      const QSignalBlocker block(m_autoScroll);
      m_autoScroll->setValue(m_settings->AutoScroll);
    }
    paintSwatches();
    UpdateColor();
  });
}
