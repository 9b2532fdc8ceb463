/*
 * Builds the sign-up form, checks it on every change and sends it as one registration message.
 * Each edit leads to checkForm, which colours the captions and decides whether the send button is
 * enabled. After a successful send m_waiting keeps that button disabled until RejectNick or
 * PrepareUserReg clears it. The birthday lists are empty after construction, so PrepareUserReg has
 * to run before a date can be chosen. Closing passes through closeEvent, which tells the member's
 * own close from one made by the program.
 */
#include "connection/windows/chatregister.h"

#include "connection/sender.h"
#include "connection/signuplocations.h"
#include "foundation/twips.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Red sits in the low byte of these colour values, unlike Qt's 0xRRGGBB order, where 255 would be
// blue.
constexpr qint32 kRed = 255;

// The bracket that joins the two name rows to their "Private" caption.
class Bracket : public QWidget {
 public:
  using QWidget::QWidget;
  QSize sizeHint() const override { return {8, 20}; }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // At the hinted size of 8 by 20, r is 7 and mid is 10: two arms run from x 0 to 3 at y 4 and y
    // 15, a vertical at x 3 joins them, and a stub at y 10 leads right to the caption.
    const int r = width() - 1, mid = height() / 2;
    p.drawLine(0, 4, r / 2, 4);
    p.drawLine(r / 2, 4, r / 2, height() - 5);
    p.drawLine(0, height() - 5, r / 2, height() - 5);
    p.drawLine(r / 2, mid, r, mid);
  }
};

}  // namespace

ChatRegister::ChatRegister(Sender *sender, ChatSettings *settings, QWidget *parent)
    : QWidget(parent), m_sender(sender), m_settings(settings) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("New User Wizard"));
  if (m_settings) ApplyTransparency(this, *m_settings);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_frame.titleStrip = Skin::titleStrip(this, QStringLiteral("Picture2"), QStringLiteral("New User Registration."));
  outer->addWidget(m_frame.titleStrip);

  auto *frame = new QWidget(this);
  m_frame.frame = frame;
  frame->setObjectName(QStringLiteral("Picture1"));
  buildFields(frame);
  outer->addWidget(frame, 1);

  auto *strip = new QWidget(this);
  strip->setObjectName(QStringLiteral("Picture3"));
  m_frame.panel = strip;
  auto *buttons = new QHBoxLayout(strip);
  buttons->addStretch();
  m_cancel = new QPushButton(QStringLiteral("Cancel"), strip);
  m_cancel->setObjectName(QStringLiteral("Command1"));
  m_next = new QPushButton(QStringLiteral("Create Account"), strip);
  m_next->setObjectName(QStringLiteral("CmdNext"));
  buttons->addWidget(m_cancel);
  buttons->addWidget(m_next);
  outer->addWidget(strip);

  // eventFilter moves on with focusNextChild, so this order also decides where Enter leads. The
  // referral text (box 7) comes right after the referral type, not after box 6.
  QWidget *order[] = {m_txtInfo[0], m_txtInfo[1], m_txtInfo[2], m_txtInfo[3], m_txtInfo[4], m_txtInfo[5],
                      m_txtInfo[6], m_location,   m_gender,     m_month,      m_day,        m_year,
                      m_referral,   m_txtInfo[7], m_lineSpeed,  m_cancel,     m_next};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  // Signals are connected only now because checkForm reads every box and list. Slots run in the
  // order of connection, so filterNick comes before checkForm, and the check sees the filtered
  // nick.
  connect(m_txtInfo[0], &QLineEdit::textChanged, this, &ChatRegister::filterNick);
  for (QLineEdit *box : m_txtInfo) connect(box, &QLineEdit::textChanged, this, &ChatRegister::checkForm);
  for (QComboBox *list : {m_location, m_gender, m_month, m_day, m_year, m_referral, m_lineSpeed})
    connect(list, &QComboBox::currentIndexChanged, this, &ChatRegister::checkForm);
  connect(m_referral, &QComboBox::currentIndexChanged, this, &ChatRegister::referralPicked);
  // The signal is emitted here because the close() inside unload is not spontaneous, and
  // closeEvent stays silent for it.
  connect(m_cancel, &QPushButton::clicked, this, [this] {
    Q_EMIT cancelled();
    unload();
  });
  connect(m_next, &QPushButton::clicked, this, &ChatRegister::submit);

  // The layout's own hint wins where it is larger than the fixed minimum, so large fonts do not
  // cut off the fields.
  resize(qMax(sizeHint().width(), twips::toPixels(4620)), qMax(sizeHint().height(), twips::toPixels(5550)));
  DoSkin();
}

// The index is the caption's place in m_captions and must be below kCaptions. checkForm finds the
// label to colour by the same number.
QLabel *ChatRegister::makeCaption(int index, const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("Label1_%1").arg(index));
  m_captions[index] = label;
  return label;
}

QComboBox *ChatRegister::makeList(const char *name, const QStringList &entries, QWidget *parent) {
  auto *list = new QComboBox(parent);
  list->setObjectName(QLatin1String(name));
  list->setEditable(false);
  list->addItems(entries);
  // Adding entries to an empty combo box selects the first one. Going back to -1 leaves the list
  // without a choice, and its currentText() is then empty.
  list->setCurrentIndex(-1);
  list->installEventFilter(this);
  return list;
}

// The position in this table is the box's index in m_txtInfo, and form() reads the boxes by the
// same numbers. Reordering the rows here would put texts into the wrong fields of the form.
void ChatRegister::buildFields(QWidget *frame) {
  auto *grid = new QGridLayout(frame);
  grid->setVerticalSpacing(3);
  const struct {
    const char *caption;
    int maxLength;
    bool masked;
  } boxes[kTextBoxes] = {
      {"Username: ", signup::kNickMax, false},     {"Password: ", signup::kPasswordMax, true},
      {"Confirm: ", signup::kPasswordMax, true},   {"E-Mail Address: ", signup::kEmailMax, false},
      {"First Name: ", signup::kNameMax, false},   {"Last Name: ", signup::kNameMax, false},
      {"Homepage: ", signup::kHomepageMax, false}, {"Referral: ", signup::kReferralMax, false},
  };
  for (int i = 0; i < kTextBoxes; ++i) {
    auto *box = new QLineEdit(frame);
    box->setObjectName(QStringLiteral("txtInfo_%1").arg(i));
    box->setMaxLength(boxes[i].maxLength);
    if (boxes[i].masked) box->setEchoMode(QLineEdit::Password);
    box->installEventFilter(this);
    m_txtInfo[i] = box;
  }
  m_location = makeList("Location", signup::Locations(), frame);
  m_gender = makeList("Gender", signup::Genders(), frame);
  m_month = makeList("BMonth", {}, frame);
  m_day = makeList("BDay", {}, frame);
  m_year = makeList("BYear", {}, frame);
  m_referral = makeList("Referal", signup::ReferralTypes(), frame);
  m_lineSpeed = makeList("LineSpeed", signup::LineSpeeds(), frame);

  int row = 0;
  // Only boxes 0 to 6 go in here, on the rows of the same number. Box 7, the referral text, is
  // placed below its type list further down.
  for (int i = 0; i < 7; ++i) {
    grid->addWidget(makeCaption(i, QLatin1String(boxes[i].caption), frame), row, 0);
    grid->addWidget(m_txtInfo[i], row, 1);
    ++row;
  }
  auto *private1 = new QLabel(QStringLiteral("Private"), frame);
  private1->setObjectName(QStringLiteral("Label6"));
  // These row numbers are fixed and rely on the loop above: row 3 is the e-mail address, and the
  // bracket added below spans rows 4 and 5, the first and last name.
  grid->addWidget(private1, 3, 2);
  auto *bracketBox = new QWidget(frame);
  auto *bracketRow = new QHBoxLayout(bracketBox);
  bracketRow->setContentsMargins(0, 0, 0, 0);
  auto *bracket = new Bracket(bracketBox);
  bracket->setObjectName(QStringLiteral("Line1"));
  bracketRow->addWidget(bracket);
  auto *private2 = new QLabel(QStringLiteral("Private"), bracketBox);
  private2->setObjectName(QStringLiteral("Label2"));
  bracketRow->addWidget(private2);
  grid->addWidget(bracketBox, 4, 2, 2, 1);

  // From here caption numbers no longer match box numbers: caption 7 belongs to the location list,
  // while box 7 has caption 16. The row advances in the second call of each pair, so caption and
  // field share a row: location is on 7, gender on 8, birthday on 9.
  grid->addWidget(makeCaption(7, QStringLiteral("Location: "), frame), row, 0);
  grid->addWidget(m_location, row++, 1, 1, 2);
  grid->addWidget(makeCaption(15, QStringLiteral("Gender: "), frame), row, 0);
  grid->addWidget(m_gender, row++, 1);

  auto *birthday = new QWidget(frame);
  auto *dates = new QGridLayout(birthday);
  dates->setContentsMargins(0, 0, 0, 0);
  dates->setVerticalSpacing(0);
  dates->addWidget(makeCaption(10, QStringLiteral("Month"), birthday), 0, 0);
  dates->addWidget(makeCaption(9, QStringLiteral("Day"), birthday), 0, 2);
  dates->addWidget(makeCaption(11, QStringLiteral("Year"), birthday), 0, 4);
  auto *slash1 = new QLabel(QStringLiteral("/"), birthday);
  slash1->setObjectName(QStringLiteral("Label3"));
  auto *slash2 = new QLabel(QStringLiteral("/"), birthday);
  slash2->setObjectName(QStringLiteral("Label4"));
  dates->addWidget(m_month, 1, 0);
  dates->addWidget(slash1, 1, 1);
  dates->addWidget(m_day, 1, 2);
  dates->addWidget(slash2, 1, 3);
  dates->addWidget(m_year, 1, 4);
  // These three captions must already have been made, as their labels are fetched from m_captions.
  // The factor turns a 10 point font into 8.5 points.
  for (int i : {9, 10, 11}) {
    QFont small = m_captions[i]->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_captions[i]->setFont(small);
  }
  // The birthday cell is two rows high, with small captions above the lists. Aligning to the
  // bottom puts this label level with the lists.
  grid->addWidget(makeCaption(8, QStringLiteral("Birthday: "), frame), row, 0, Qt::AlignBottom);
  grid->addWidget(birthday, row++, 1, 1, 2);

  grid->addWidget(makeCaption(12, QStringLiteral("Referral Type: "), frame), row, 0);
  grid->addWidget(m_referral, row++, 1);
  grid->addWidget(makeCaption(16, QStringLiteral("Referral: "), frame), row, 0);
  grid->addWidget(m_txtInfo[7], row++, 1, 1, 2);
  grid->addWidget(makeCaption(14, QStringLiteral("Line Speed: "), frame), row, 0);
  grid->addWidget(m_lineSpeed, row++, 1);
  grid->setColumnStretch(1, 1);
}

void ChatRegister::PrepareUserReg() {
  // Filled afresh, so a second preparation does not list every entry twice.
  m_day->clear();
  m_day->addItems(signup::DayEntries());
  m_year->clear();
  m_year->addItems(signup::YearEntries());
  m_month->clear();
  m_month->addItems(signup::MonthEntries());
  // Filling a list selected its first entry, so the choice is taken back. Location, gender,
  // referral type and line speed are not reset and keep what was chosen.
  for (QComboBox *list : {m_day, m_year, m_month}) list->setCurrentIndex(-1);
  for (QLineEdit *box : m_txtInfo) box->clear();
  // This is cleared before checkForm, which would otherwise leave the button disabled.
  m_waiting = false;
  checkForm();
}

// The nick is set after the preparation because that empties all text boxes. Setting it runs
// filterNick, so the box may end up with less than the nick passed in.
void ChatRegister::ShowRegistrationFor(const QString &nick) {
  PrepareUserReg();
  show();
  m_txtInfo[0]->setText(nick);
  m_txtInfo[1]->setFocus();
}

void ChatRegister::RejectNick() {
  m_waiting = false;
  checkForm();
  raise();
  activateWindow();
  // checkForm recolours captions from its own results, so the red has to be set after it. A later
  // check can take the red away again.
  Skin::setFore(m_captions[0], kRed);
  QLineEdit *nick = m_txtInfo[0];
  nick->setFocus();
  nick->selectAll();
}

// The flag is set first because closeEvent runs inside close() and reads it.
void ChatRegister::unload() {
  m_unloading = true;
  close();
}

void ChatRegister::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_settings);
  m_frame.DoSkin(c);
  for (const char *name : {"Label2", "Label3", "Label4", "Label6"})
    Skin::setFore(findChild<QLabel *>(QLatin1String(name)), c.TitleTextColor);
  // Number 13 is never made, so its entry stays null.
  for (QLabel *label : m_captions)
    if (label) Skin::setFore(label, c.TitleTextColor);
  for (QWidget *input : std::initializer_list<QWidget *>{
           m_txtInfo[0], m_txtInfo[1], m_txtInfo[2], m_txtInfo[3], m_txtInfo[4], m_txtInfo[5], m_txtInfo[6],
           m_txtInfo[7], m_location, m_gender, m_month, m_day, m_year, m_referral, m_lineSpeed}) {
    Skin::setBack(input, c.InputBackColor);
    Skin::setFore(input, c.InputTextColor);
  }
  Skin::setFore(findChild<QWidget *>(QStringLiteral("Line1")), c.TitleTextColor);
  // All captions have just been given the normal colour, so the check runs again to bring back the
  // red of failing fields.
  checkForm();
}

// Lists contribute their visible text, not an index, and a list without a choice gives an empty
// string.
signup::Form ChatRegister::form() const {
  signup::Form f;
  f.nick = m_txtInfo[0]->text();
  f.password = m_txtInfo[1]->text();
  f.confirm = m_txtInfo[2]->text();
  f.email = m_txtInfo[3]->text();
  f.firstName = m_txtInfo[4]->text();
  f.lastName = m_txtInfo[5]->text();
  f.homepage = m_txtInfo[6]->text();
  f.referral = m_txtInfo[7]->text();
  f.location = m_location->currentText();
  f.gender = m_gender->currentText();
  f.day = m_day->currentText();
  f.month = m_month->currentText();
  f.year = m_year->currentText();
  f.referralType = m_referral->currentText();
  f.lineSpeed = m_lineSpeed->currentText();
  return f;
}

// Each result names its caption by index, so that caption must exist. If several results share one
// caption, the last sets its colour, but any failed one keeps the button disabled.
void ChatRegister::checkForm() {
  const qint32 normal = Skin::schemeOf(m_settings).TitleTextColor;
  bool failed = false;
  for (const signup::Check &c : signup::CheckForm(form())) {
    Skin::setFore(m_captions[c.caption], c.failed ? kRed : normal);
    failed = failed || c.failed;
  }
  m_next->setEnabled(!failed && !m_waiting);
}

// setText emits textChanged and so calls this again. The comparison ends that recursion, provided
// that filtering a filtered nick changes nothing more.
void ChatRegister::filterNick() {
  QLineEdit *box = m_txtInfo[0];
  const QString filtered = signup::FilterNick(box->text());
  if (filtered != box->text()) box->setText(filtered);
  box->end(false);
}

// The prompt replaces the referral text and is selected, so the member's typing overwrites it. A
// type without a prompt leaves text and focus alone.
void ChatRegister::referralPicked() {
  const QString prompt = signup::ReferralPrompt(m_referral->currentText());
  if (prompt.isEmpty()) return;
  QLineEdit *detail = m_txtInfo[7];
  detail->setText(prompt);
  detail->setFocus();
  detail->selectAll();
}

void ChatRegister::submit() {
  // One snapshot is checked and then sent, so the message holds exactly the values that passed.
  const signup::Form f = form();
  if (!signup::FormPasses(f) || m_waiting) return;
  if (!CheckWireTexts({{QStringLiteral("nickname"), f.nick},
                       {QStringLiteral("password"), f.password, FieldKind::Secret},
                       {QStringLiteral("e-mail address"), f.email},
                       {QStringLiteral("first name"), f.firstName},
                       {QStringLiteral("last name"), f.lastName},
                       {QStringLiteral("home page"), f.homepage},
                       {QStringLiteral("location"), f.location},
                       {QStringLiteral("referral"), f.referral}},
                      this))
    return;
  const OutMessage m = out::RegisterSubmit(signup::ToRegistration(f));
  // One answer per submission: no second one until the verdict is in.
  if (m_sender && m_sender->SendPacket(m)) m_waiting = true;
  // If there is no sender or it did not take the message, m_waiting is still false and the button
  // stays enabled for another try. Otherwise this call disables it.
  checkForm();
}

// Enter acts like Tab in the boxes and lists, so it does not submit a half-filled form. The
// buttons do not have this filter.
bool ChatRegister::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ChatRegister::closeEvent(QCloseEvent *event) {
  event->accept();
  // Only the member's own close counts as giving up; the program's closing
  // leaves the connection alone.
  if (event->spontaneous() && !m_unloading) Q_EMIT cancelled();
  // Once set, a further close event cannot emit the signal again.
  m_unloading = true;
}
