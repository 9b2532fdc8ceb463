/*
 * Builds the dialog for writing a new away message and carries out what was entered. One of the
 * two Open methods shows it, and they differ in modality and in how the save box starts. Input
 * ends in Finished(), reached by its button or by Enter in the message box, which checks the text,
 * optionally stores it in the shared settings, sends the away command and closes. Cancel() and
 * Escape close without storing or sending. Both ways out pass through closeEvent(), which records
 * the window's position.
 */
#include "mainwindow/windows/chatnewaway.h"

#include "connection/outsession.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/awayrules.h"
#include "mainwindow/windows/servicewidgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace servicewidgets;

// `settings` and `sender` may be null: without settings nothing is stored, and without a sender no
// command goes out. Both are borrowed, so they must outlive the dialog.
ChatNewAway::ChatNewAway(ChatSettings *settings, Sender *sender, QWidget *owner)
    : QWidget(owner, Qt::Dialog), m_settings(settings), m_sender(sender) {
  setObjectName(QStringLiteral("ChatNewAway"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("New Away Message.."));

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_frame = panel(this, "Picture1");
  outer->addWidget(m_frame);
  auto *layout = new QVBoxLayout(m_frame);
  layout->setContentsMargins(0, 0, 0, 0);
  m_topStrip = Skin::titleStrip(m_frame, QStringLiteral("Picture2"), QStringLiteral("New Away Message.."));
  m_topStrip->setAutoFillBackground(true);
  m_heading = m_topStrip->findChild<QLabel *>(QStringLiteral("Label7"));
  m_heading->setFont(QFont(QStringLiteral("Arial"), 11, QFont::Bold));
  layout->addWidget(m_topStrip);

  auto *body = new QVBoxLayout;
  body->setContentsMargins(10, 6, 10, 6);
  m_nameLabel = label(m_frame, "Label1", QStringLiteral("Name:"));
  m_title = new QLineEdit(m_frame);
  m_title->setObjectName(QStringLiteral("Text1"));
  m_title->setMaxLength(away::kTitleMax);
  m_messageLabel = label(m_frame, "Label2", QStringLiteral("Away Message:"));
  m_message = new QPlainTextEdit(m_frame);
  m_message->setObjectName(QStringLiteral("Text2"));
  m_message->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves on to the next field instead of putting a tab character into the message.
  m_message->setTabChangesFocus(true);
  m_save = new QCheckBox(QStringLiteral("Save Message?"), m_frame);
  m_save->setObjectName(QStringLiteral("Check1"));
  m_save->setAutoFillBackground(true);
  body->addWidget(m_nameLabel);
  body->addWidget(m_title);
  body->addWidget(m_messageLabel);
  body->addWidget(m_message, 1);
  body->addWidget(m_save);
  layout->addLayout(body, 1);

  m_bottomStrip = panel(m_frame, "Picture3");
  auto *buttons = new QHBoxLayout(m_bottomStrip);
  buttons->setContentsMargins(6, 4, 6, 4);
  buttons->addStretch();
  QPushButton *finished = button(m_bottomStrip, "XPButton1", QStringLiteral("Finished"));
  QPushButton *cancel = button(m_bottomStrip, "XPButton2", QStringLiteral("Cancel"));
  buttons->addWidget(finished);
  buttons->addWidget(cancel);
  layout->addWidget(m_bottomStrip);

  connect(finished, &QPushButton::clicked, this, &ChatNewAway::Finished);
  connect(cancel, &QPushButton::clicked, this, &ChatNewAway::Cancel);
  // Enter in the title only moves on to the message; it takes Enter there to finish.
  connect(m_title, &QLineEdit::returnPressed, m_message, [this] { m_message->setFocus(); });
  // A text edit handles Enter itself by breaking the line, so the key has to be caught before it
  // gets there.
  m_message->installEventFilter(this);
  // This is a plain QWidget with the dialog flag, not a QDialog, so Escape does nothing unless it
  // is wired up here.
  auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &ChatNewAway::Cancel);

  setFixedSize(330, 300);
  setWindowPicture(this, m_topStrip);
  if (m_settings) ApplyTransparency(this, *m_settings);
  RestoreFormPos(this, true);
  // Has to follow the layout code, because it styles every widget created above.
  DoSkin();
}

void ChatNewAway::OpenModal() {
  // Qt applies a change of modality only when a window is next shown, so a dialog that is already
  // open keeps the modality it was opened with.
  if (!isVisible()) setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
}

void ChatNewAway::OpenFromSettings() {
  if (!isVisible()) setWindowModality(Qt::NonModal);
  show();
  m_save->setTristate(true);
  // Partly checked counts as yes, since Finished() only tests for Unchecked. Qt steps through the
  // states as 1, 2, 0: the first click gives a full check, which still saves, and the second
  // clears the box.
  m_save->setCheckState(Qt::PartiallyChecked);
  raise();
  activateWindow();
}

void ChatNewAway::DoSkin() {
  const ColorScheme scheme = Skin::schemeOf(m_settings);
  Skin::apply(m_frame, Skin::Role::Frame, scheme);
  Skin::apply(m_topStrip, Skin::Role::Panel, scheme);
  Skin::apply(m_heading, Skin::Role::TitleText, scheme);
  Skin::apply(m_nameLabel, Skin::Role::BodyLabel, scheme);
  Skin::apply(m_messageLabel, Skin::Role::BodyLabel, scheme);
  Skin::apply(m_title, Skin::Role::Input, scheme);
  Skin::apply(m_message, Skin::Role::Input, scheme);
  Skin::apply(m_save, Skin::Role::CheckBox, scheme);
  Skin::apply(m_bottomStrip, Skin::Role::TitleBar, scheme);
}

bool ChatNewAway::eventFilter(QObject *watched, QEvent *event) {
  // Enter finishes; the message never takes a line break from the keyboard.
  if (watched == m_message && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Key_Return is the main key and Key_Enter the one on the keypad. Returning true keeps the key
    // from the editor, and modifiers aren't looked at, so Shift+Enter finishes too.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Finished();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Each failed check returns before anything is stored or sent, leaving the dialog open with the
// text as typed, so the member can correct it.
void ChatNewAway::Finished() {
  // Pasted line ends would split "away.dat" and the command line.
  const QString title = away::OneLine(m_title->text());
  const QString message = away::OneLine(m_message->toPlainText());
  if (const auto problem = away::FinishProblem(title, message)) {
    OpenBox(QMessageBox::NoIcon, away::FinishProblemTitle(), *problem, QMessageBox::Ok, this);
    return;
  }
  if (!CheckWireText(QStringLiteral("away message name"), title, this)) return;
  if (!CheckWireText(QStringLiteral("away message"), message, this)) return;
  if (m_save->checkState() != Qt::Unchecked && m_settings) {
    m_settings->AwayMessages.append({title, message});
    m_settings->WriteAwayFile();
    // Emitted after the file is written, so a listener that reads either the list or the file
    // finds the new message.
    Q_EMIT awayMessagesChanged();
  }
  // Only the message goes to the server; the title is used just for the saved list.
  if (m_sender) m_sender->SendPacket(out::SessionCommand(away::Command(message)));
  close();
}

void ChatNewAway::Cancel() {
  close();
}

void ChatNewAway::closeEvent(QCloseEvent *event) {
  SaveFormPos(this);
  event->accept();
}
