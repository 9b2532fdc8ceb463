/*
 * Runs the dialog that asks for a name, a description and an optional password, and sends the
 * request that creates the place. The Look passed in supplies the texts, size and length limits.
 * Create() checks the input and keeps the result in m_fields; step() then drives a short timed
 * progress and sends the request only at its end, from m_fields and not from the inputs. m_sent
 * marks that the request went, which keeps the Create button off for good. A close during the
 * progress only hides the window, since the timer that leads to the sending belongs to it.
 */
#include "rooms/windows/creationform.h"

#include "connection/sender.h"
#include "connection/wirefields.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/windows/escapekey.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/keyboardhandover.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/servicewidgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace servicewidgets;

namespace {

// Steps 0 to 50 each show two percent more, so the bar goes from 0% to 100% in 51 showings; with
// 10 ms after each, the request goes about 510 ms after Create, in the clock's scale.
constexpr int kSteps = 50;
constexpr int kStepMs = 10;

}  // namespace

CreationForm::CreationForm(const Look &look, ChatSettings *settings, Sender *sender, QWidget *parent)
    : QWidget(parent, Qt::Window), m_look(look), m_settings(settings), m_sender(sender) {
  setObjectName(look.objectName);
  // An accepted close deletes the form and its timer with it, so closeEvent must refuse the close
  // while a request is still to go.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(look.title);
  if (m_settings) ApplyTransparency(this, *m_settings);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_titleStrip = Skin::titleStrip(this, QStringLiteral("Picture2"), look.heading);
  // The label must exist in the strip under this name: step() writes the percentage into it and
  // heading() reads it back.
  m_heading = m_titleStrip->findChild<QLabel *>(QStringLiteral("Label7"));
  outer->addWidget(m_titleStrip);

  m_frame = panel(this, "Picture1");
  auto *form = new QVBoxLayout(m_frame);
  form->setContentsMargins(10, 8, 10, 8);
  QLabel *nameLabel = label(m_frame, "Label2", look.nameLabel);
  m_name = new QLineEdit(m_frame);
  m_name->setObjectName(QStringLiteral("ChanName"));
  m_name->setMaxLength(look.nameMax);
  QLabel *descriptionLabel = label(m_frame, "Label1", look.descriptionLabel);
  m_description = new QPlainTextEdit(m_frame);
  m_description->setObjectName(QStringLiteral("ChanTopic"));
  m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_description->setTabChangesFocus(look.tabLeavesDescription);
  m_description->setFixedHeight(60);
  m_isPass = new QCheckBox(QStringLiteral("Password Protected:"), m_frame);
  m_isPass->setObjectName(QStringLiteral("IsPass"));
  m_password = new QLineEdit(m_frame);
  m_password->setObjectName(QStringLiteral("ChanPass"));
  m_password->setMaxLength(look.passwordMax);
  m_password->setEnabled(false);
  auto *passRow = new QHBoxLayout;
  passRow->addWidget(m_isPass);
  passRow->addWidget(m_password, 1);
  m_progress = new QProgressBar(m_frame);
  m_progress->setObjectName(QStringLiteral("ProgressBar1"));
  m_progress->setRange(0, 100);
  m_progress->setTextVisible(false);
  m_progress->setFixedHeight(12);
  form->addWidget(nameLabel);
  form->addWidget(m_name);
  form->addWidget(descriptionLabel);
  form->addWidget(m_description);
  form->addLayout(passRow);
  form->addWidget(m_progress);
  // The bar keeps its room while hidden, so the dialog does not jump.
  QSizePolicy keep = m_progress->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  m_progress->setSizePolicy(keep);
  m_progress->hide();
  outer->addWidget(m_frame, 1);
  m_labels = {descriptionLabel, nameLabel};

  m_buttons = panel(this, "Picture4");
  auto *row = new QHBoxLayout(m_buttons);
  row->setContentsMargins(8, 5, 8, 5);
  QPushButton *cancel = button(m_buttons, "Command1", QStringLiteral("Cancel"));
  m_create = button(m_buttons, "XPButton1", QStringLiteral("Create"));
  row->addWidget(cancel);
  row->addStretch();
  row->addWidget(m_create);
  outer->addWidget(m_buttons);

  // The name starts empty and textChanged comes only with a change, so the button is switched off
  // by hand here.
  m_create->setEnabled(false);
  connect(m_name, &QLineEdit::textChanged, this,
          [this](const QString &name) { m_create->setEnabled(!m_sent && creation::Enabled(name)); });
  connect(m_description, &QPlainTextEdit::textChanged, this, &CreationForm::limitDescription);
  connect(m_isPass, &QCheckBox::toggled, m_password, &QWidget::setEnabled);
  connect(m_create, &QPushButton::clicked, this, &CreationForm::Create);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  closeOnEscape(this);
  // Each step starts the timer again for the next one, so the progress ends simply by not starting
  // it.
  m_stepTimer.setSingleShot(true);
  connect(&m_stepTimer, &QTimer::timeout, this, &CreationForm::step);

  setWindowPicture(this, m_titleStrip);
  setFixedSize(look.size);
  RestoreFormPos(this, true);
  DoSkin();
}

QString CreationForm::heading() const {
  return m_heading->text();
}

// The colour scheme is read anew at each call, so a further call recolours the same widgets. The
// constructor calls this last, once the widgets and m_labels are filled.
void CreationForm::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, c);
  Skin::apply(m_buttons, Skin::Role::Panel, c);
  Skin::apply(m_frame, Skin::Role::Frame, c);
  Skin::apply(m_heading, Skin::Role::TitleText, c);
  Skin::apply(m_isPass, Skin::Role::CheckBox, c);
  for (QLabel *l : std::as_const(m_labels)) Skin::apply(l, Skin::Role::BodyLabel, c);
  Skin::apply(m_name, Skin::Role::Input, c);
  Skin::apply(m_description, Skin::Role::Input, c);
  Skin::apply(m_password, Skin::Role::Input, c);
}

// Cuts from the end until the text fits, wherever the typing or pasting was. With a limit of 10,
// "abcdefgh", a break and "ij" count 12, so "ij" goes and the break stays.
void CreationForm::limitDescription() {
  // Counted as the wire writes it: a line break counts two.
  const auto wireSize = [](const QString &text) { return wire::crlfLineBreaks(text).size(); };
  const QString text = m_description->toPlainText();
  if (wireSize(text) <= m_look.descriptionMax) return;
  QString cut = text;
  while (wireSize(cut) > m_look.descriptionMax) cut.chop(1);
  // setPlainText would emit textChanged and enter this method again. It also puts the cursor at
  // the start, hence the move to the end.
  const QSignalBlocker quiet(m_description);
  m_description->setPlainText(cut);
  m_description->moveCursor(QTextCursor::End);
}

void CreationForm::Create() {
  // A second press while the progress runs, or once the request went,
  // changes nothing.
  if (creating() || m_sent) return;
  const creation::Input input{m_name->text(), m_isPass->isChecked(), m_password->text(),
                              m_description->toPlainText()};
  // A refusal or a failed wire check returns before m_fields or the progress is touched, so the
  // member can correct the input and press Create again.
  if (const auto refused = refusal(input)) {
    OpenBox(QMessageBox::NoIcon, QStringLiteral("Tavemo Chat Service"), *refused, QMessageBox::Ok, this);
    return;
  }
  const creation::Fields fields = creation::Request(input);
  if (!CheckWireTexts({{m_look.nameField, fields.name},
                       {QStringLiteral("Password"), fields.password, FieldKind::Secret},
                       {m_look.descriptionField, fields.description}},
                      this))
    return;
  // What was checked is what goes, whatever is typed during the progress.
  m_fields = fields;
  // The keys typed from here on are for the place once it opens.
  if (m_joins) m_joins->ask(place(), fields.name, this);
  m_progress->show();
  m_step = 0;
  // Called directly, so 0% shows at once and not after the first wait.
  step();
}

void CreationForm::step() {
  // Step 25 shows 50% and step 50 shows 100%; the call after that, with m_step at 51, falls
  // through to the sending.
  if (m_step <= kSteps) {
    const int percent = m_step * 2;
    m_progress->setValue(percent);
    m_heading->setText(QStringLiteral("Creating...(%1%)").arg(percent));
    ++m_step;
    m_stepTimer.start(Clock::interval(kStepMs));
    return;
  }
  m_progress->hide();
  m_heading->setText(m_look.doneHeading);
  if (m_joins) m_joins->sent(place(), m_fields.name);
  if (m_sender) m_sender->SendPacket(message(m_fields));
  // The form can stay open after this while the keyboard moves, and typing a name then must not
  // bring the button back: the textChanged handler reads this flag.
  m_sent = true;
  m_create->setEnabled(false);
  // Asked for as a join, the form keeps the keyboard until the place has it.
  if (m_joins)
    CloseOnceKeyboardMoves(this);
  else
    close();
}

void CreationForm::closeEvent(QCloseEvent *event) {
  SaveFormPos(this);
  // What the member asked for still goes: the window leaves the screen now
  // and closes once the progress has run.
  if (creating()) {
    // Ignoring the event keeps the hidden form alive; step() closes it after the sending, and that
    // close comes through here again and is accepted.
    hide();
    event->ignore();
    return;
  }
  event->accept();
}
