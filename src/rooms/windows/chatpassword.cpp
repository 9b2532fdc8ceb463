/*
 * Asks for one password at a time and sends the join for the room or table named last. AskPassword
 * sets the target and shows the window, and enter checks the text, records the request and sends
 * the packet. The target lives in m_name and m_isTable, so asking again while the prompt is open
 * redirects it to the new place. After sending, the window stays until the keyboard has moved on.
 */
#include "rooms/windows/chatpassword.h"

#include "connection/outpoker.h"
#include "connection/outrooms.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/windows/escapekey.h"
#include "foundation/windows/keyboardhandover.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/plaintext.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/servicewidgets.h"
#include "rooms/joinrequests.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace servicewidgets;

ChatPassword::ChatPassword(Sender *sender, ChatSettings *settings, QWidget *parent)
    : QWidget(parent, Qt::Dialog), m_sender(sender), m_settings(settings) {
  setObjectName(QStringLiteral("ChatPassword"));
  // Closing deletes the prompt, so whoever shares it across calls must notice when it is gone and
  // make a new one.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Password Protected.."));
  if (m_settings) ApplyTransparency(this, *m_settings);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_titleStrip = Skin::titleStrip(this, QStringLiteral("Picture2"), QStringLiteral("Enter Password."));
  outer->addWidget(m_titleStrip);
  m_frame = panel(this, "Picture1");
  auto *frameLayout = new QVBoxLayout(m_frame);
  frameLayout->setContentsMargins(8, 6, 8, 6);
  m_box = new QGroupBox(QStringLiteral("Enter Password"), m_frame);
  m_box->setObjectName(QStringLiteral("Frame1"));
  auto *boxLayout = new QVBoxLayout(m_box);
  m_for = plainLabel(QString(), m_box);
  m_for->setObjectName(QStringLiteral("LabelFor"));
  boxLayout->addWidget(m_for);
  m_password = new QLineEdit(m_box);
  m_password->setObjectName(QStringLiteral("Text1"));
  // Typing or pasting past this length is cut off by the field, so enter never sees a longer
  // password.
  m_password->setMaxLength(kPasswordMax);
  boxLayout->addWidget(m_password);
  frameLayout->addWidget(m_box);
  outer->addWidget(m_frame, 1);

  m_buttons = panel(this, "Picture4");
  auto *row = new QHBoxLayout(m_buttons);
  row->setContentsMargins(8, 4, 8, 4);
  QPushButton *cancel = button(m_buttons, "XPButton2", QStringLiteral("Cancel"));
  QPushButton *enterButton = button(m_buttons, "XPButton1", QStringLiteral("Enter"));
  row->addWidget(cancel);
  row->addStretch();
  row->addWidget(enterButton);
  outer->addWidget(m_buttons);

  connect(enterButton, &QPushButton::clicked, this, &ChatPassword::enter);
  connect(m_password, &QLineEdit::returnPressed, this, &ChatPassword::enter);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  closeOnEscape(this);

  setWindowPicture(this, m_titleStrip);
  // The size is fixed before any question is asked, and AskPassword works out the space for the
  // name from this width.
  setFixedSize(270, 150);
  DoSkin();
}

void ChatPassword::AskPassword(const QString &name, bool isTable) {
  // The prompt may still be waiting to close after an earlier enter, so a new question first keeps
  // it open.
  KeepOpen(this);
  m_name = name;
  m_isTable = isTable;
  // Names are the server's: one line, the name cut in the middle to the
  // prompt's width, whole in the tip.
  const QString prefix = forPrefix();
  const QFontMetrics metrics = m_for->fontMetrics();
  // What is left for the name: with a prefix 130 pixels wide, 270 - 40 - 130 gives 100 pixels, and
  // a longer name loses its middle.
  const int room = width() - 40 - metrics.horizontalAdvance(prefix);
  setPlainText(m_for, prefix + metrics.elidedText(m_name, Qt::ElideMiddle, room));
  setPlainToolTip(m_for, forText());
  show();
  raise();
  activateWindow();
  // Focus comes last, once the window is shown and activated, so the member can type at once. The
  // field is not cleared.
  m_password->setFocus();
}

QString ChatPassword::forPrefix() const {
  return m_isTable ? QStringLiteral("Password for table: ") : QStringLiteral("Password for room: ");
}

// Gives the full name even where the label shows it shortened.
QString ChatPassword::forText() const {
  return forPrefix() + m_name;
}

void ChatPassword::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, c);
  Skin::setFore(m_titleStrip->findChild<QLabel *>(QStringLiteral("Label7")), c.TitleTextColor);
  Skin::apply(m_buttons, Skin::Role::Panel, c);
  Skin::apply(m_frame, Skin::Role::Frame, c);
  // The group box takes the frame's own colour, so the two look like one surface.
  Skin::setBack(m_box, c.FrameColor);
  Skin::setFore(m_for, c.BodyTextColor);
  Skin::apply(m_password, Skin::Role::Input, c);
}

// Both checks come before anything is recorded or sent: an empty or unsendable password leaves the
// prompt open with its text as it was.
void ChatPassword::enter() {
  const QString password = m_password->text();
  if (password.isEmpty()) {
    OpenBox(QMessageBox::NoIcon, QStringLiteral("Tavemo Chat Service"),
            QStringLiteral("Please Enter a Password!"), QMessageBox::Ok, this);
    return;
  }
  if (!CheckWireText(QStringLiteral("Password"), password, this, FieldKind::Secret)) return;
  // Tables and rooms have separate join messages and separate request records, so m_isTable
  // decides in both places.
  const OutMessage join = m_isTable ? out::TableJoin(m_name, password) : out::RoomJoin(m_name, password);
  // The request is recorded before the packet leaves, so an answer finds it there. Without
  // setJoinRequests the join is still sent, only not recorded.
  if (m_joins) {
    if (m_isTable)
      m_joins->askedTable(m_name, this);
    else
      m_joins->asked(m_name, this);
  }
  if (m_sender) m_sender->SendPacket(join);
  // The prompt keeps the keyboard until the place's window takes it.
  CloseOnceKeyboardMoves(this);
}
