// The settings window's colour page: swatches, nick preview, scheme files,
// and the window's own theme.
#include "foundation/windows/chatconfig.h"

#include "foundation/chatsettings.h"
#include "foundation/windows/configwidgets.h"
#include "foundation/schemefiles.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/themecolor.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/plaintext.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds the colour page of the settings window and keeps its samples, its scheme list and
// m_settings->colors in step. Clicking a sample opens a colour dialog for one numbered field, and
// clicking a listed scheme loads its file; both write the settings first and repaint the samples
// from them afterwards. paintSwatches handles the theme samples and UpdateColor the preview
// labels. The page has to be built before anything here paints or lists, since those methods use
// its widgets unchecked. DoSkin is separate: it colours the settings window itself, including
// controls created by the other pages.
ClickLabel *sample(const char *name, const QString &text, QWidget *parent) {
  auto *l = new ClickLabel(parent);
  setPlainText(l, text);
  l->setObjectName(QLatin1String(name));
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

// The fixed 18 by 18 size keeps the layouts from stretching a swatch when the window grows.
ClickLabel *swatch(const char *name, QWidget *parent) {
  ClickLabel *s = sample(name, QString(), parent);
  s->setFixedSize(18, 18);
  s->setFrameShape(QFrame::Box);
  return s;
}

}  // namespace

// The page is parented to m_stack but not inserted into it; the caller receives the pointer for
// that. Start values are set before the signals are connected, so building the page does not write
// to the settings.
QWidget *ChatConfig::buildColorsPage() {
  auto *page = new QFrame(m_stack);
  page->setFrameShape(QFrame::StyledPanel);
  auto *v = new QVBoxLayout(page);
  auto *top = new QHBoxLayout;
  auto *theme = new QVBoxLayout;

  // The bar is a label with a layout of its own, so the scheme name can sit inside it as a second
  // clickable label. That gives background and text separate pickers, fields 2 and 1.
  m_titleSample = sample("Picture12", QString(), page);
  m_titleSample->setFixedHeight(26);
  auto *titleRow = new QHBoxLayout(m_titleSample);
  titleRow->setContentsMargins(6, 0, 6, 0);
  m_schemeName = sample("Label26", m_settings->scheme, m_titleSample);
  QFont bold = m_schemeName->font();
  bold.setBold(true);
  m_schemeName->setFont(bold);
  titleRow->addWidget(m_schemeName);
  titleRow->addStretch();
  theme->addWidget(m_titleSample);

  auto *frames = new QHBoxLayout;
  m_frameSample = sample("Picture3", QString(), page);
  m_frameSample->setFixedHeight(26);
  auto *frameRow = new QHBoxLayout(m_frameSample);
  frameRow->setContentsMargins(6, 0, 6, 0);
  m_bodySample = sample("Label27", QStringLiteral("Body Text"), m_frameSample);
  frameRow->addWidget(m_bodySample);
  frameRow->addStretch();
  frames->addWidget(m_frameSample, 2);
  m_panelSample = sample("Picture13", QStringLiteral(" "), page);
  m_panelSample->setFixedHeight(26);
  m_panelSample->setToolTip(QStringLiteral("Panel"));
  frames->addWidget(m_panelSample, 1);
  theme->addLayout(frames);

  m_chatSample = sample("RichTextBox1", QString(), page);
  m_chatSample->setFrameShape(QFrame::StyledPanel);
  auto *preview = new QGridLayout(m_chatSample);
  preview->setContentsMargins(6, 4, 6, 4);
  preview->setVerticalSpacing(2);
  // One index ties these arrays to the nick array in paintSwatches and UpdateColor and to picker
  // field 9 + i. Even indexes are nicknames, odd ones messages. Reordering one place alone would
  // show one colour and edit another.
  const char *swatchNames[6] = {"Picture5", "Picture6", "Picture7", "Picture8", "Picture9", "Picture10"};
  const char *previewNames[6] = {"Label15", "Label1", "Label16", "Label17", "Label18", "Label19"};
  const QString previewTexts[6] = {QStringLiteral("Their_nick:"), QStringLiteral("Message..."),
                                   QStringLiteral("ChanHost:"),   QStringLiteral("Message..."),
                                   QStringLiteral("Your_nick:"),  QStringLiteral("Message...")};
  for (int i = 0; i < 6; ++i) {
    m_nickSwatches[i] = swatch(swatchNames[i], m_chatSample);
    m_preview[i] = sample(previewNames[i], previewTexts[i], m_chatSample);
    // Two entries share a row, each taking a swatch column and a text column: i = 3 gives row 1
    // and col 2, so its swatch is in column 2 and its text in column 3.
    const int row = i / 2;
    const int col = (i % 2) * 2;
    preview->addWidget(m_nickSwatches[i], row, col);
    preview->addWidget(m_preview[i], row, col + 1);
  }
  preview->setColumnStretch(3, 1);
  theme->addWidget(m_chatSample);

  auto *inputs = new QHBoxLayout;
  m_inputSample = sample("RichTextBox2", QString(), page);
  m_inputSample->setFrameShape(QFrame::StyledPanel);
  m_inputSample->setFixedHeight(28);
  auto *inputRow = new QHBoxLayout(m_inputSample);
  inputRow->setContentsMargins(4, 2, 4, 2);
  m_inputText = sample("Text6", QStringLiteral("Input Text"), m_inputSample);
  m_inputText->setFrameShape(QFrame::Box);
  inputRow->addWidget(m_inputText, 1);
  inputs->addWidget(m_inputSample, 1);
  m_chatMirror = swatch("Picture1", page);
  inputs->addWidget(m_chatMirror);
  theme->addLayout(inputs);
  top->addLayout(theme, 3);

  auto *schemes = new QVBoxLayout;
  m_schemes = new QListWidget(page);
  m_schemes->setObjectName(QStringLiteral("File1"));
  m_schemes->setToolTip(QStringLiteral("Select a color scheme"));
  // Mouse presses on an item view arrive at its viewport, so a filter on the list widget itself
  // would not see the right click that eventFilter looks for.
  m_schemes->viewport()->installEventFilter(this);
  schemes->addWidget(m_schemes, 1);
  auto *schemeButtons = new QHBoxLayout;
  // Capturing by reference is fine here because the lambda is called only while this function
  // runs.
  const auto addButton = [&](const char *name, const QString &text, const QString &tip) {
    auto *b = new QPushButton(text, page);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    schemeButtons->addWidget(b);
    return b;
  };
  QPushButton *save = addButton("Command12", QStringLiteral("Save"), QStringLiteral("Save Color Scheme"));
  QPushButton *remove =
      addButton("Command10", QStringLiteral("Remove"), QStringLiteral("Remove Color Scheme"));
  QPushButton *test = addButton("Command13", QStringLiteral("Test"), QString());
  schemes->addLayout(schemeButtons);
  top->addLayout(schemes, 2);
  v->addLayout(top, 1);

  auto *checks = new QGridLayout;
  checks->addWidget(makeCheck("Check13", QStringLiteral("&View Timestamps."), page), 0, 0);
  checks->addWidget(makeCheck("Check6", QStringLiteral("Enable Graphical &Smileys."), page), 0, 1);
  checks->addWidget(makeCheck("Check2", QStringLiteral("Bold Nicknames"), page), 1, 0);
  checks->addWidget(makeCheck("Check1", QStringLiteral("Underline Nicknames"), page), 1, 1);
  v->addLayout(checks);
  auto *scroll = new QHBoxLayout;
  scroll->addWidget(makeLabel("Label12", QStringLiteral("Auto Scroll Sensitivity:"), page));
  scroll->addWidget(makeLabel("Label13", QStringLiteral("Less"), page));
  m_autoScroll = new QSlider(Qt::Horizontal, page);
  m_autoScroll->setObjectName(QStringLiteral("Slider1"));
  m_autoScroll->setRange(1, 16);
  // Set before valueChanged is connected further down, so this starting value does not replace the
  // stored sensitivity.
  m_autoScroll->setValue(3);
  scroll->addWidget(m_autoScroll, 1);
  scroll->addWidget(makeLabel("Label14", QStringLiteral("More"), page));
  v->addLayout(scroll);

  // The numbers are 1-based positions in the list from colors.fields(), which openPicker turns
  // into indexes. The chat background appears twice because the sample and its mirror swatch both
  // edit field 5.
  const std::pair<ClickLabel *, int> pickers[] = {{m_schemeName, 1},  {m_titleSample, 2}, {m_bodySample, 3},
                                                  {m_frameSample, 4}, {m_chatSample, 5},  {m_chatMirror, 5},
                                                  {m_inputSample, 6}, {m_inputText, 7},   {m_panelSample, 8}};
  // The init capture gives the lambda its own copy of the number; C++17 does not let a structured
  // binding be captured by name.
  for (const auto &[label, field] : pickers)
    connect(label, &ClickLabel::clicked, this, [this, field = field] { openPicker(field); });
  for (int i = 0; i < 6; ++i) {
    // Swatch and text open the same field: i = 0 is field 9 and i = 5 is field 14.
    connect(m_nickSwatches[i], &ClickLabel::clicked, this, [this, i] { openPicker(9 + i); });
    connect(m_preview[i], &ClickLabel::clicked, this, [this, i] { openPicker(9 + i); });
  }
  connect(m_autoScroll, &QSlider::valueChanged, this,
          [this](int value) { m_settings->setAutoScroll(value); });
  connect(save, &QPushButton::clicked, this, [this] {
    const QString selected = selectedScheme();
    // The name is only a proposal for the prompt. With a scheme selected it is that scheme's name,
    // so accepting it unchanged leads to the overwrite question if the file still exists.
    saveScheme(selected.isEmpty() ? QStringLiteral("Undefined") : SchemeFiles::nameOfFile(selected));
  });
  connect(remove, &QPushButton::clicked, this, &ChatConfig::removeScheme);
  // Picking a colour or single-clicking a scheme repaints only this page's samples; this button
  // passes the current settings on through doallskins.
  connect(test, &QPushButton::clicked, this, &ChatConfig::doallskins);
  connect(m_schemes, &QListWidget::itemClicked, this, [this] { schemeClicked(false); });
  connect(m_schemes, &QListWidget::itemDoubleClicked, this, [this] { schemeClicked(true); });
  refreshSchemes();
  return page;
}

// Serves two watched objects, the scheme list's viewport and the away text box. m_schemes is
// dereferenced for each event, so the list must exist before any filtered object receives one.
bool ChatConfig::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_schemes->viewport() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
    // A right click re-reads the scheme files, which picks up files added or deleted outside this
    // window.
    refreshSchemes();
  } else if (watched == m_awayText && event->type() == QEvent::KeyPress) {
    // Reacts to the key press itself, not to a change of text, so a cursor key enables the button
    // as well.
    m_awaySave->setEnabled(true);
  }
  // The event is passed on rather than consumed, so the list and the text box still handle the
  // click or key.
  return QWidget::eventFilter(watched, event);
}

// field counts from 1, so field 5 reads values[4]. It must lie between 1 and the number of entries
// in fields(), as it is not checked here.
void ChatConfig::openPicker(int field) {
  auto values = m_settings->colors.fields();
  auto *dialog = new QColorDialog(ThemeColor(values[field - 1]), this);
  dialog->setObjectName(QStringLiteral("ColorPicker"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QColorDialog::colorSelected, this, [this, field](const QColor &colour) {
    // The fields are read again when a colour is chosen, not reused from the opening of the
    // dialog, so a change made to another field in between is kept. A cancelled dialog emits no
    // colorSelected and leaves the settings alone.
    auto fields = m_settings->colors.fields();
    fields[field - 1] = ThemeValue(colour);
    m_settings->colors.setFields(fields);
    paintSwatches();
    // paintSwatches colours the small boxes of the nick fields but not the preview text beside
    // them, so fields from 9 up need this second call.
    if (field >= 9) UpdateColor();
  });
  dialog->open();
}

// Reads everything from m_settings, so callers must store new colours and the scheme name before
// calling it.
void ChatConfig::paintSwatches() {
  const ColorScheme &c = m_settings->colors;
  m_schemeName->setText(m_settings->scheme);
  Skin::setFore(m_schemeName, c.TitleTextColor);
  Skin::setBack(m_titleSample, c.TitleBarColor);
  Skin::setFore(m_bodySample, c.BodyTextColor);
  Skin::setBack(m_frameSample, c.FrameColor);
  Skin::setBack(m_chatSample, c.ChatBackColor);
  Skin::setBack(m_chatMirror, c.ChatBackColor);
  Skin::setBack(m_inputSample, c.InputBackColor);
  Skin::setBack(m_inputText, c.InputBackColor);
  Skin::setFore(m_inputText, c.InputTextColor);
  Skin::setBack(m_panelSample, c.PanelColor);
  const qint32 nick[6] = {c.color5, c.color6, c.color7, c.color8, c.color9, c.color10};
  for (int i = 0; i < 6; ++i) Skin::setBack(m_nickSwatches[i], nick[i]);
}

// Repaints the six preview labels from the settings, in the same index order as the swatches.
void ChatConfig::UpdateColor() {
  const ColorScheme &c = m_settings->colors;
  const qint32 nick[6] = {c.color5, c.color6, c.color7, c.color8, c.color9, c.color10};
  for (int i = 0; i < 6; ++i) {
    // Only the nicknames at 0, 2 and 4 follow the bold and underline settings; message texts keep
    // their font.
    if (i % 2 == 0) {
      QFont f = m_preview[i]->font();
      f.setBold(m_settings->bold != 0);
      f.setUnderline(m_settings->underline != 0);
      m_preview[i]->setFont(f);
    }
    Skin::setFore(m_preview[i], nick[i]);
  }
  m_chatSample->update();
}

// Rebuilds the list from the scheme files and selects the earlier entry again by its exact text,
// so the selection survives even when files before it come or go. A deleted file simply leaves no
// selection.
void ChatConfig::refreshSchemes() {
  // Has to be read before clear(), which deletes the items and with them the selection.
  const QString selected = selectedScheme();
  m_schemes->clear();
  m_schemes->addItems(SchemeFiles::list());
  const auto found = m_schemes->findItems(selected, Qt::MatchExactly);
  if (!selected.isEmpty() && !found.isEmpty()) m_schemes->setCurrentItem(found.first());
}

// A list widget can have a current item that is not selected, so both are checked. Callers treat
// the empty result as no selection.
QString ChatConfig::selectedScheme() const {
  const QListWidgetItem *item = m_schemes->currentItem();
  return item && item->isSelected() ? item->text() : QString();
}

// A single click loads the scheme into the settings and the samples; a double click also runs
// doallskins.
void ChatConfig::schemeClicked(bool apply) {
  const QString file = selectedScheme();
  if (file.isEmpty()) return;
  // Loading into a local leaves the current colours untouched when the file turns out to be
  // improper or missing.
  ColorScheme scheme;
  switch (SchemeFiles::load(file, &scheme)) {
    case SchemeFiles::LoadResult::Loaded:
      m_settings->colors = scheme;
      // Must come before paintSwatches, which shows this name. Qt emits itemClicked for the first
      // click of a double click, so the name is set by that earlier call.
      if (!apply) m_settings->scheme = SchemeFiles::nameOfFile(file);
      paintSwatches();
      UpdateColor();
      break;
    case SchemeFiles::LoadResult::Improper:
      OpenBox(QMessageBox::NoIcon, QStringLiteral("Error"), QStringLiteral("Improper Tavemo Scheme"), QMessageBox::Ok, this);
      break;
    case SchemeFiles::LoadResult::Missing:
      break;
  }
  if (apply) doallskins();
}

// Nothing here blocks: the prompt and the overwrite question are both answered through callbacks,
// and saving happens in the last one.
void ChatConfig::saveScheme(const QString &proposed) {
  QInputDialog *input =
      NewPrompt(QStringLiteral("Scheme Name"), QStringLiteral("Name of color scheme.."), this);
  input->setObjectName(QStringLiteral("SchemeNameInput"));
  input->setTextValue(proposed);
  connect(input, &QInputDialog::textValueSelected, this, [this](const QString &answer) {
    if (answer.isEmpty()) return;
    // Holds the answer by value because it may run from the overwrite question, after this
    // callback has returned. The colours are read when it runs, not when the name was entered.
    const auto write = [this, answer] {
      QString error;
      if (!SchemeFiles::save(answer, m_settings->colors, &error)) {
        OpenBox(QMessageBox::Critical, QStringLiteral("Error"), error, QMessageBox::Ok, this);
        return;
      }
      refreshSchemes();
    };
    // An unusable name skips the question and goes straight to write, where a failed save shows
    // its error text. The order of the test also keeps such a name from reaching pathOf.
    if (!SchemeFiles::isUsableName(answer) || !QFileInfo::exists(SchemeFiles::pathOf(answer))) {
      write();
      return;
    }
    QMessageBox *box =
        OpenBox(QMessageBox::NoIcon, QStringLiteral("Scheme Already Exists!"),
                QStringLiteral("Scheme with that name already exists, Do you wish to overwrite?."),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("OverwriteQuestion"));
    // Yes writes, No reopens the prompt with the same name for editing, and any other choice ends
    // without saving.
    WhenBoxCloses(box, this, [this, answer, write](QMessageBox::StandardButton choice) {
      if (choice == QMessageBox::Yes)
        write();
      else if (choice == QMessageBox::No)
        saveScheme(answer);
    });
  });
  input->open();
}

// The file name is copied into the callback, so the file deleted is the one named in the question
// even if the selection changes meanwhile.
void ChatConfig::removeScheme() {
  const QString file = selectedScheme();
  if (file.isEmpty()) return;
  QMessageBox *box = OpenBox(QMessageBox::NoIcon, QStringLiteral("Delete Scheme?"),
                             QStringLiteral("Do you wish to delete ") + file + QStringLiteral("?"),
                             QMessageBox::Yes | QMessageBox::No, this);
  box->setObjectName(QStringLiteral("DeleteQuestion"));
  WhenBoxCloses(box, this, [this, file](QMessageBox::StandardButton answer) {
    if (answer != QMessageBox::Yes) return;
    QString error;
    if (!SchemeFiles::remove(file, &error)) {
      OpenBox(QMessageBox::Critical, QStringLiteral("Error"), error, QMessageBox::Ok, this);
      return;
    }
    // The list is re-read only after a successful removal; a failure shows its error and leaves
    // the entry in place.
    refreshSchemes();
  });
}

// Applies the current colours to the window by role. The colour page's samples are absent on
// purpose of their content: paintSwatches gives each its own single colour.
void ChatConfig::DoSkin() {
  using Skin::Role;
  const ColorScheme &s = m_settings->colors;
  Skin::apply(m_titleBar, Role::TitleBar, s);
  Skin::apply(m_buttons, Role::Panel, s);
  Skin::apply(m_title, Role::TitleText, s);
  Skin::apply(m_frame, Role::Frame, s);
  Skin::apply(m_pagesList, Role::DataView, s);
  Skin::apply(m_pageTitle, Role::BodyLabel, s);
  Skin::apply(findChild<QWidget *>(QStringLiteral("Label8")), Role::BodyLabel, s);
  for (QWidget *page : m_pages) Skin::apply(page, Role::Frame, s);
  for (QCheckBox *box : std::as_const(m_checks)) {
    // The master sound switch takes the title bar colour as its background instead of the common
    // check box role.
    if (box->objectName() == QLatin1String("Check7"))
      Skin::setBack(box, s.TitleBarColor);
    else
      Skin::apply(box, Role::CheckBox, s);
  }
  // These labels have no member pointers and are found by object name. Renaming one on its page,
  // or using its name twice, would make the lookup miss it.
  for (const char *name : {"Label3", "Label4", "Label5", "Label6", "Label10", "Label11", "Label12", "Label13",
                           "Label14", "Label20", "Label21", "Label25", "Label28", "Label29", "Label30"})
    Skin::apply(findChild<QWidget *>(QLatin1String(name)), Role::BodyLabel, s);
  // buildSoundsPage fills both arrays up to EventSounds::kRows, so this written-out bound has to
  // agree with that constant.
  for (int i = 0; i < 15; ++i) {
    Skin::apply(m_soundBoxes[i], Role::Input, s);
    Skin::apply(m_soundLabels[i], Role::BodyLabel, s);
  }
  for (QWidget *input : std::initializer_list<QWidget *>{m_proxyPort, m_awayText, m_lowerRange, m_upperRange,
                                                         m_proxyHost, m_serverHost, m_serverPort})
    Skin::apply(input, Role::Input, s);
  for (QWidget *view : std::initializer_list<QWidget *>{m_ignore, m_perform, m_away})
    Skin::apply(view, Role::DataView, s);
}
