#include "rooms/windows/chatinvite.h"

#include "connection/inrooms.h"
#include "connection/outrooms.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/twips.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/servicewidgets.h"
#include "rooms/roominvitations.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace servicewidgets;

ChatInvite::ChatInvite(const Services &services, const in::RoomInvitation &invitation, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_s(services),
      m_room(invitation.room),
      m_inviter(invitation.inviter),
      m_flag(invitation.protectedFlag) {
  setObjectName(QStringLiteral("ChatInvite"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Invite: ") + m_room);
  if (m_s.settings) ApplyTransparency(this, *m_s.settings);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_titleStrip = Skin::titleStrip(this, QStringLiteral("Picture2"), QStringLiteral("Chat Invitation."));
  m_heading = m_titleStrip->findChild<QLabel *>(QStringLiteral("Label7"));
  outer->addWidget(m_titleStrip);

  m_frame = panel(this, "Picture1");
  auto *body = new QVBoxLayout(m_frame);
  body->setContentsMargins(12, 8, 12, 8);
  m_inviterLabel = label(m_frame, "Label3", m_inviter);
  QFont bold = m_inviterLabel->font();
  bold.setBold(true);
  m_inviterLabel->setFont(bold);
  m_text = label(m_frame, "Label1", QStringLiteral("Has invited you to join channel:"));
  m_roomLabel = label(m_frame, "Label2", m_room);
  m_roomLabel->setFont(bold);
  m_note = label(m_frame, "Label4", QStringLiteral("Note: Channel is Password Protected.."));
  m_note->setVisible(IsProtectedRoomFlag(m_flag));
  for (QLabel *l : {m_inviterLabel, m_text, m_roomLabel, m_note}) body->addWidget(l);
  body->addStretch();
  outer->addWidget(m_frame, 1);

  m_buttons = panel(this, "Picture4");
  auto *row = new QHBoxLayout(m_buttons);
  row->setContentsMargins(8, 5, 8, 5);
  QPushButton *decline = button(m_buttons, "Command1", QStringLiteral("Decline"));
  QPushButton *accept = button(m_buttons, "Command2", QStringLiteral("Accept"));
  row->addWidget(decline);
  row->addStretch();
  row->addWidget(accept);
  outer->addWidget(m_buttons);
  connect(accept, &QPushButton::clicked, this, &ChatInvite::Accept);
  connect(decline, &QPushButton::clicked, this, &ChatInvite::Decline);

  setWindowPicture(this, m_titleStrip);
  setFixedSize(twips::toPixels(3750), twips::toPixels(2160));
  // Every invitation opens where the last one was closed, in its own size.
  RestoreFormPos(this, true);
  DoSkin();
}

bool ChatInvite::passwordNoteShown() const {
  return !m_note->isHidden();
}

void ChatInvite::Accept() {
  if (m_s.isInRoom && m_s.isInRoom(m_room)) {
    // The invitation stays for the member to close.
    if (m_s.showAlreadyInRoom) m_s.showAlreadyInRoom(m_room);
    return;
  }
  if (IsProtectedRoomFlag(m_flag)) {
    // The member types the password; the invitation sends nothing itself.
    if (m_s.askPassword) m_s.askPassword(m_room);
  } else if (m_s.sender) {
    m_s.sender->SendPacket(out::RoomJoin(m_room));
  }
  close();
}

void ChatInvite::Decline() {
  close();
}

void ChatInvite::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_s.settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, c);
  Skin::apply(m_buttons, Skin::Role::Panel, c);
  Skin::apply(m_frame, Skin::Role::Frame, c);
  Skin::apply(m_heading, Skin::Role::TitleText, c);
  Skin::apply(m_text, Skin::Role::BodyLabel, c);
  Skin::setFore(m_note, c.BodyTextColor);
  Skin::setFore(m_roomLabel, c.InputTextColor);
  Skin::setFore(m_inviterLabel, c.InputTextColor);
}

void ChatInvite::closeEvent(QCloseEvent *event) {
  if (!m_closed) SaveFormPos(this);
  m_closed = true;
  event->accept();
}
