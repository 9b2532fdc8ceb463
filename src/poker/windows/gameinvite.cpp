#include "poker/windows/gameinvite.h"

#include "connection/outpoker.h"
#include "foundation/chatsettings.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/servicewidgets.h"
#include "poker/windows/tablelobby.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace servicewidgets;

GameInvite::GameInvite(TableLobby &lobby, const in::TableInvitation &invitation, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_lobby(lobby),
      m_table(invitation.table),
      m_flag(invitation.protectedFlag) {
  setObjectName(QStringLiteral("GameInvite"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Invite: ") + m_table.left(kMaxBoxText));
  ChatSettings *settings = m_lobby.services().settings;
  if (settings) ApplyTransparency(this, *settings);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_titleStrip = Skin::titleStrip(this, QStringLiteral("Picture2"), QStringLiteral("Game Invitation."));
  m_heading = m_titleStrip->findChild<QLabel *>(QStringLiteral("Label7"));
  outer->addWidget(m_titleStrip);

  m_frame = panel(this, "Picture1");
  auto *body = new QVBoxLayout(m_frame);
  body->setContentsMargins(12, 8, 12, 8);
  // The names as the server sent them, however long: bounded, and wrapped.
  m_inviter = label(m_frame, "Label3", BoundedText(invitation.inviter));
  m_inviter->setWordWrap(true);
  QFont bold = m_inviter->font();
  bold.setBold(true);
  m_inviter->setFont(bold);
  m_text = label(m_frame, "Label1", QStringLiteral("Has invited you to join table:"));
  m_tableLabel = label(m_frame, "Label2", BoundedText(m_table));
  m_tableLabel->setWordWrap(true);
  m_tableLabel->setFont(bold);
  m_note = label(m_frame, "Label4", QStringLiteral("Note: Table is Password Protected.."));
  // Only the exact flag marks a protected table.
  m_note->setVisible(invitation.isProtected());
  for (QLabel *l : {m_inviter, m_text, m_tableLabel, m_note}) body->addWidget(l);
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

  connect(accept, &QPushButton::clicked, this, &GameInvite::Accept);
  connect(decline, &QPushButton::clicked, this, &QWidget::close);

  setWindowPicture(this, m_titleStrip);
  setFixedSize(280, 170);
  RestoreFormPos(this, true);
  DoSkin();
}

bool GameInvite::passwordNoteShown() const {
  return !m_note->isHidden();
}

void GameInvite::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_lobby.services().settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, c);
  Skin::apply(m_buttons, Skin::Role::Panel, c);
  Skin::apply(m_frame, Skin::Role::Frame, c);
  Skin::apply(m_heading, Skin::Role::TitleText, c);
  Skin::apply(m_text, Skin::Role::BodyLabel, c);
  Skin::setFore(m_note, c.BodyTextColor);
  Skin::setFore(m_tableLabel, c.InputTextColor);
  Skin::setFore(m_inviter, c.InputTextColor);
}

void GameInvite::Accept() {
  if (m_lobby.IsAtTable(m_table)) {
    m_lobby.RefuseAlreadyAtTable(m_table);
  } else if (m_flag == QLatin1String("True")) {
    // The member types the password; the flag is never sent as one.
    m_lobby.AskTablePassword(m_table, true);
  } else {
    m_lobby.send(out::TableJoin(m_table));
  }
  close();
}

void GameInvite::closeEvent(QCloseEvent *event) {
  m_closed = true;
  SaveFormPos(this);
  event->accept();
}
