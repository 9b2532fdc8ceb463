/*
 * Builds and runs the window that shows one invitation. The constructor lays out a title strip, a
 * frame of labels and a button row, then places and colours them, so DoSkin can later recolour the
 * same widgets. Accept goes to the subclass, while Decline goes through close() and so ends in
 * closeEvent, which stores the position for the next card.
 */
#include "rooms/windows/invitationcard.h"

#include "foundation/chatsettings.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/servicewidgets.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace servicewidgets;

InvitationCard::InvitationCard(const Look &look, ChatSettings *settings, const QString &place,
                               const QString &inviter, const QString &flag, bool isProtected, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_place(place), m_inviter(inviter), m_flag(flag) {
  setObjectName(look.objectName);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Invite: ") + m_place.left(kMaxBoxText));
  if (m_settings) ApplyTransparency(this, *m_settings);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_titleStrip = Skin::titleStrip(this, QStringLiteral("Picture2"), look.heading);
  // Found by object name, so the strip's label must keep the name Label7 for DoSkin to have a
  // heading to colour.
  m_heading = m_titleStrip->findChild<QLabel *>(QStringLiteral("Label7"));
  outer->addWidget(m_titleStrip);

  m_frame = panel(this, "Picture1");
  auto *body = new QVBoxLayout(m_frame);
  body->setContentsMargins(12, 8, 12, 8);
  // The names as the server sent them, however long: bounded, and wrapped.
  m_inviterLabel = label(m_frame, "Label3", BoundedText(m_inviter));
  m_inviterLabel->setWordWrap(true);
  QFont bold = m_inviterLabel->font();
  bold.setBold(true);
  m_inviterLabel->setFont(bold);
  m_text = label(m_frame, "Label1", look.text);
  m_placeLabel = label(m_frame, "Label2", BoundedText(m_place));
  m_placeLabel->setWordWrap(true);
  m_placeLabel->setFont(bold);
  m_note = label(m_frame, "Label4", look.note);
  m_note->setVisible(isProtected);
  for (QLabel *l : {m_inviterLabel, m_text, m_placeLabel, m_note}) body->addWidget(l);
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
  connect(accept, &QPushButton::clicked, this, [this] { Accept(); });
  connect(decline, &QPushButton::clicked, this, &InvitationCard::Decline);

  setWindowPicture(this, m_titleStrip);
  setFixedSize(look.size);
  RestoreFormPos(this, true);
  // Must come after the widgets exist. Called from a constructor, it runs this class's version, so
  // a subclass's override has not run yet.
  DoSkin();
}

// Asks isHidden() because isVisible() would be false for a protected place too until the card
// itself is on screen.
bool InvitationCard::passwordNoteShown() const {
  return !m_note->isHidden();
}

void InvitationCard::Decline() {
  close();
}

void InvitationCard::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, c);
  Skin::apply(m_buttons, Skin::Role::Panel, c);
  Skin::apply(m_frame, Skin::Role::Frame, c);
  Skin::apply(m_heading, Skin::Role::TitleText, c);
  Skin::apply(m_text, Skin::Role::BodyLabel, c);
  Skin::setFore(m_note, c.BodyTextColor);
  Skin::setFore(m_placeLabel, c.InputTextColor);
  Skin::setFore(m_inviterLabel, c.InputTextColor);
}

// A card can get a second close event before its deferred deletion; m_closed keeps that one from
// saving the position again, and lets closed() tell holders the card is finished while the object
// still exists.
void InvitationCard::closeEvent(QCloseEvent *event) {
  if (!m_closed) SaveFormPos(this);
  m_closed = true;
  event->accept();
}
