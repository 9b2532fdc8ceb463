/*
 * Lets the member pick one of several rooms and sends the invitation of a given nick into it. The
 * constructor builds the window, and Fill() must then supply the nick and the rooms. The Send
 * button and a double click both lead to Send(), which checks the texts, passes the packet to the
 * sender, shows the outcome and closes. Closing also deletes the window, so whoever refills it has
 * to ask closed() first and must not keep a bare pointer beyond that.
 */
#include "rooms/windows/chatsendinvite.h"

#include "connection/outrooms.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/twips.h"
#include "foundation/windows/escapekey.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/servicewidgets.h"
#include "rooms/roominvitations.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace servicewidgets;

ChatSendInvite::ChatSendInvite(Sender *sender, ChatSettings *settings, QWidget *parent)
    : QWidget(parent, Qt::Window), m_sender(sender), m_settings(settings) {
  setObjectName(QStringLiteral("ChatSendInvite"));
  // Closing destroys the window with its children, including a box parented to it.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Select Channel to Invite.."));
  if (m_settings) ApplyTransparency(this, *m_settings);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_titleStrip =
      Skin::titleStrip(this, QStringLiteral("Picture2"), QStringLiteral("Select Channel to Invite.."));
  // The label is made inside titleStrip() and found by name. DoSkin() colours it separately from
  // the strip.
  m_heading = m_titleStrip->findChild<QLabel *>(QStringLiteral("Label7"));
  outer->addWidget(m_titleStrip);

  m_frame = panel(this, "Picture1");
  auto *body = new QVBoxLayout(m_frame);
  body->setContentsMargins(8, 8, 8, 8);
  m_list = new QListWidget(m_frame);
  m_list->setObjectName(QStringLiteral("List1"));
  body->addWidget(m_list);
  // The stretch of 1 gives the list the extra height when the window grows.
  outer->addWidget(m_frame, 1);

  m_buttons = panel(this, "Picture4");
  auto *row = new QHBoxLayout(m_buttons);
  row->setContentsMargins(8, 5, 8, 5);
  QPushButton *cancel = button(m_buttons, "Command1", QStringLiteral("Cancel"));
  QPushButton *send = button(m_buttons, "XPButton1", QStringLiteral("Send"));
  row->addWidget(cancel);
  row->addStretch();
  row->addWidget(send);
  outer->addWidget(m_buttons);
  connect(send, &QPushButton::clicked, this, &ChatSendInvite::Send);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  closeOnEscape(this);
  connect(m_list, &QListWidget::itemDoubleClicked, this, &ChatSendInvite::Send);
  // The row drawn as chosen is the one Send takes: the list never shows a
  // current row without selecting it, nor lets the selection go.
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  // Ctrl+click can clear a single selection while the row stays current. Selecting it again emits
  // this signal once more, but the selection is then no longer empty and the handler stops. An
  // emptied list has no current item and is left alone.
  connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
    if (m_list->selectedItems().isEmpty() && m_list->currentItem()) m_list->currentItem()->setSelected(true);
  });

  setWindowPicture(this, m_titleStrip);
  resize(twips::toPixels(4200), twips::toPixels(3360));
  // Comes last because it colours widgets that must all exist by now.
  DoSkin();
}

// Replaces nick and rooms from the previous invitation. With an empty list setCurrentRow(0)
// selects nothing, and Send() then asks for a channel.
void ChatSendInvite::Fill(const QString &nick, const QStringList &rooms) {
  m_nick = nick;
  m_list->clear();
  m_list->addItems(rooms);
  m_list->setCurrentRow(0);
}

void ChatSendInvite::Send() {
  const QList<QListWidgetItem *> chosen = m_list->selectedItems();
  QListWidgetItem *selected = chosen.isEmpty() ? nullptr : chosen.first();
  if (!selected) {
    m_box = OpenBox(QMessageBox::Information, QStringLiteral("Select a channel..."),
                    QStringLiteral("Select a channel first!"), QMessageBox::Ok, this);
    return;
  }
  const QString room = selected->text();
  // Nick and room are checked together before anything is sent. A refusal leaves the chooser open
  // with its selection.
  if (!CheckWireTexts({{QStringLiteral("Nick"), m_nick}, {QStringLiteral("channel name"), room}}, this))
    return;
  // A missing sender counts as not sent and leads to the error box. The chooser closes after
  // either result.
  const bool sent = m_sender && m_sender->SendPacket(out::RoomInvite(m_nick, room));
  // The box outlives the chooser: it belongs to the window that asked.
  ShowInviteResult(sent, m_nick, room, parentWidget());
  close();
}

// Static, so an invitation can report its result without a chooser being open.
QMessageBox *ChatSendInvite::ShowInviteResult(bool sent, const QString &nick, const QString &room,
                                              QWidget *parent) {
  if (sent)
    return OpenBox(QMessageBox::NoIcon, QStringLiteral("Invite Success!"), InviteSentText(nick, room),
                   QMessageBox::Ok, parent);
  return OpenBox(QMessageBox::Warning, QStringLiteral("Error.."),
                 QStringLiteral("The invitation for ") + nick +
                     QStringLiteral(" could not be sent: you are not connected to the server."),
                 QMessageBox::Ok, parent);
}

void ChatSendInvite::closeEvent(QCloseEvent *event) {
  // Deletion follows later from the event loop. The flag covers the time between, when the pointer
  // is still valid but the window should not be refilled.
  m_closed = true;
  event->accept();
}

void ChatSendInvite::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, c);
  Skin::apply(m_buttons, Skin::Role::Panel, c);
  Skin::apply(m_frame, Skin::Role::Frame, c);
  Skin::apply(m_heading, Skin::Role::TitleText, c);
  Skin::apply(m_list, Skin::Role::Input, c);
}
