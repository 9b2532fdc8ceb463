/*
 * Lets the member edit the profile text with a running count, and sends it after a short progress
 * display. UpdateProfile() checks the text, shows the waiting panel and makes the first call to
 * updateStep(), which m_stepTimer then repeats until the bar is full and the text goes out. m_step
 * holds the state of that run: -1 when idle, otherwise the next step to show. The window, its text
 * and its timer live on while it is hidden.
 */
#include "mainwindow/windows/chatupdateprofile.h"

#include "connection/outrooms.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/profilerules.h"
#include "mainwindow/windows/servicewidgets.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace servicewidgets;

namespace {

// updateStep() shows 4 * m_step percent, so 25 gives exactly 100, the top of the bar's range.
// Change the two together.
constexpr int kLastStep = 25;  // 0% to 100% in 26 steps

}  // namespace

ChatUpdateProfile::ChatUpdateProfile(ChatSettings *settings, Sender *sender, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_sender(sender) {
  setObjectName(QStringLiteral("ChatUpdateProfile"));
  setWindowTitle(QStringLiteral("Edit My Profile.."));
  resize(560, 460);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_frame = panel(this, "Picture1");
  outer->addWidget(m_frame, 1);
  auto *layout = new QVBoxLayout(m_frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_titleStrip = Skin::titleStrip(m_frame, QStringLiteral("Picture4"), QStringLiteral("Profile Editor."));
  m_titleStrip->setAutoFillBackground(true);
  m_title = m_titleStrip->findChild<QLabel *>(QStringLiteral("Label7"));
  layout->addWidget(m_titleStrip);

  // The waiting panel lies under the text box and shows while it is hidden.
  auto *middle = new QWidget(m_frame);
  m_stack = new QStackedLayout(middle);
  m_text = new QPlainTextEdit(middle);
  m_text->setObjectName(QStringLiteral("RichTextBox1"));
  m_waiting = new QWidget(middle);
  m_waiting->setObjectName(QStringLiteral("Picture2"));
  auto *waitingLayout = new QVBoxLayout(m_waiting);
  waitingLayout->addStretch();
  m_waitingTitle = label(m_waiting, "Label4", QStringLiteral("Updating Profile"));
  m_waitingText = label(m_waiting, "Label6", QStringLiteral("Please Wait...(5)"));
  m_waitingBar = new QProgressBar(m_waiting);
  m_waitingBar->setObjectName(QStringLiteral("ProgressBar1"));
  m_waitingBar->setRange(0, 100);
  for (QWidget *w : {static_cast<QWidget *>(m_waitingTitle), static_cast<QWidget *>(m_waitingText),
                     static_cast<QWidget *>(m_waitingBar)})
    waitingLayout->addWidget(w, 0, Qt::AlignHCenter);
  waitingLayout->addStretch();
  // A stacked layout shows the first widget added to it, so the window opens on the editor.
  m_stack->addWidget(m_text);
  m_stack->addWidget(m_waiting);
  layout->addWidget(middle, 1);

  m_buttonPanel = panel(m_frame, "Picture5");
  auto *buttons = new QHBoxLayout(m_buttonPanel);
  buttons->setContentsMargins(6, 4, 6, 4);
  // The empty box sends no textChanged at the start, so the first count is set by hand.
  m_count = label(m_buttonPanel, "Label9", profile::CountText(0));
  m_meter = new QProgressBar(m_buttonPanel);
  m_meter->setObjectName(QStringLiteral("ProgressBar2"));
  m_meter->setRange(0, profile::kLimit);
  m_meter->setValue(0);
  Skin::meter(m_meter);
  m_meter->setMaximumWidth(120);
  QPushButton *update = button(m_buttonPanel, "XPButton1", QStringLiteral("Update Profile"));
  QPushButton *preview = button(m_buttonPanel, "XPButton3", QStringLiteral("Preview"));
  QPushButton *exit = button(m_buttonPanel, "XPButton2", QStringLiteral("Exit"));
  buttons->addWidget(m_count);
  buttons->addWidget(m_meter);
  buttons->addStretch();
  buttons->addWidget(preview);
  buttons->addWidget(exit);
  buttons->addWidget(update);
  layout->addWidget(m_buttonPanel);
  auto *status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar1"));
  outer->addWidget(status);

  connect(m_text, &QPlainTextEdit::textChanged, this, &ChatUpdateProfile::textChanged);
  connect(update, &QPushButton::clicked, this, &ChatUpdateProfile::UpdateProfile);
  connect(preview, &QPushButton::clicked, this, &ChatUpdateProfile::Preview);
  connect(exit, &QPushButton::clicked, this, &ChatUpdateProfile::Exit);
  connect(&m_stepTimer, &QTimer::timeout, this, &ChatUpdateProfile::updateStep);

  setWindowPicture(this, m_titleStrip);
  if (m_settings) ApplyTransparency(this, *m_settings);
  RestoreFormPos(this, false);
  DoSkin();
}

void ChatUpdateProfile::DoSkin() {
  const ColorScheme scheme = Skin::schemeOf(m_settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, scheme);
  Skin::apply(m_buttonPanel, Skin::Role::Panel, scheme);
  Skin::apply(m_frame, Skin::Role::Frame, scheme);
  Skin::apply(m_title, Skin::Role::TitleText, scheme);
  Skin::apply(m_count, Skin::Role::TitleText, scheme);
  Skin::apply(m_text, Skin::Role::Input, scheme);
  Skin::apply(m_waitingTitle, Skin::Role::BodyLabel, scheme);
  Skin::apply(m_waitingText, Skin::Role::BodyLabel, scheme);
}

// Replaces all that is in the box, unsaved edits too. setPlainText() raises textChanged, so the
// count and the meter follow without a call here.
void ChatUpdateProfile::LoadOwnProfile(const QString &text) {
  m_text->setPlainText(profile::EditorText(text));
}

// The editor outlives close(), so without the clear the text would still be there when the window
// is next shown.
void ChatUpdateProfile::ClearAndClose() {
  m_text->clear();
  close();
}

// The lines "ab" and "cd" are 5 characters in the box but 6 here, with CR LF between them.
QString ChatUpdateProfile::profileText() const {
  return profile::CrLf(m_text->toPlainText());
}

QString ChatUpdateProfile::countText() const {
  return m_count->text();
}

int ChatUpdateProfile::meterValue() const {
  return m_meter->value();
}

void ChatUpdateProfile::textChanged() {
  const int count = profile::Count(m_text->toPlainText());
  m_count->setText(profile::CountText(count));
  // Past the limit the meter keeps its last value; the counter tells the truth.
  if (count <= profile::kLimit) m_meter->setValue(count);
}

// Both checks come before the panel changes, so a refused text leaves the editor in view. The
// first step is called directly, so the panel shows 0% at once and not what the last run left
// there.
void ChatUpdateProfile::UpdateProfile() {
  if (updating()) return;
  const QString text = profileText();
  if (const auto refusal = profile::UpdateProblem(text)) {
    OpenBox(QMessageBox::NoIcon, refusal->title, refusal->text, QMessageBox::Ok, this);
    return;
  }
  if (!CheckWireText(QStringLiteral("profile"), text, this)) return;
  m_stack->setCurrentWidget(m_waiting);
  m_step = 0;
  updateStep();
}

// Each call shows one step and starts the timer for the next: m_step 0 to 25 give 0% to 100%, and
// the call that finds 26 finishes. The timer repeats, so it must be stopped there, and m_step
// returns to -1 so that UpdateProfile() works again.
void ChatUpdateProfile::updateStep() {
  if (m_step <= kLastStep) {
    m_waitingBar->setValue(4 * m_step);
    m_waitingText->setText(profile::WaitText(4 * m_step));
    ++m_step;
    m_stepTimer.start(Clock::interval(1));
    return;
  }
  m_stepTimer.stop();
  m_step = -1;
  m_waitingText->setText(QStringLiteral("Complete..."));
  m_waitingBar->setValue(0);
  // What the box holds now is sent, even if the server's copy came meanwhile.
  const QString text = profileText();
  // The characters are checked again because LoadOwnProfile() can have replaced the text since
  // UpdateProfile() looked at it.
  if (m_sender && cp1252::firstUnsendable(text) == std::nullopt) m_sender->SendPacket(out::ProfileSave(text));
  // The editor is put back in front before hiding, so the window shows the text when it is next
  // opened.
  m_stack->setCurrentWidget(m_text);
  hide();
}

// Hands over the text as it stands in the box, saved or not, without the CR LF conversion or the
// checks of UpdateProfile().
void ChatUpdateProfile::Preview() {
  Q_EMIT previewRequested(m_text->toPlainText());
}

// Hiding does not stop m_stepTimer, so an update under way goes on and is still sent.
void ChatUpdateProfile::Exit() {
  hide();
}

// Ignoring the event keeps Qt from closing the window; hide() takes its place. The close() in
// ClearAndClose() ends here too.
void ChatUpdateProfile::closeEvent(QCloseEvent *event) {
  event->ignore();
  SaveFormPos(this);
  hide();
}
