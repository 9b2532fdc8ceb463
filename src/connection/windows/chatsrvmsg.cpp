/*
 * Shows a server notice in a window that keeps the notice's source text beside the view.
 * ShowServerText stores the text and brings the window up, and RefreshIT draws the view from the
 * stored copy. Because the copy is kept, the notice can be redrawn at any time, as happens after a
 * click on a link. The window deletes itself on close, so the held text goes with it.
 */
#include "connection/windows/chatsrvmsg.h"

#include "foundation/linkpolicy.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/openlink.h"
#include "foundation/windows/safebrowser.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

ChatSrvMSG::ChatSrvMSG(ChatSettings *settings, QWidget *parent) : QWidget(parent), m_settings(settings) {
  setObjectName(QStringLiteral("ChatSrvMSG"));
  setWindowTitle(QStringLiteral("Server Message."));
  setAttribute(Qt::WA_DeleteOnClose);
  // The server's texts come while the member may be typing.
  MakeQuiet(this);
  if (m_settings) ApplyTransparency(this, *m_settings);
  resize(480, 360);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_frame = new QWidget(this);
  m_frame->setObjectName(QStringLiteral("Picture1"));
  outer->addWidget(m_frame, 1);
  m_status = new QStatusBar(this);
  m_status->setObjectName(QStringLiteral("StatusBar1"));
  m_status->setSizeGripEnabled(true);
  outer->addWidget(m_status);

  auto *layout = new QVBoxLayout(m_frame);
  layout->setContentsMargins(3, 0, 3, 0);
  m_strip = Skin::titleStrip(m_frame, QStringLiteral("Picture2"), QStringLiteral("Server Message."));
  m_title = m_strip->findChild<QLabel *>(QStringLiteral("Label7"));
  layout->addWidget(m_strip);
  m_view = new SafeBrowser(m_frame);
  m_view->setObjectName(QStringLiteral("Text1"));
  layout->addWidget(m_view, 1);
  m_bottom = new QWidget(m_frame);
  m_bottom->setObjectName(QStringLiteral("Picture4"));
  auto *bottom = new QHBoxLayout(m_bottom);
  m_close = new QPushButton(QStringLiteral("Close"), m_bottom);
  m_close->setObjectName(QStringLiteral("XPButton2"));
  bottom->addStretch();
  bottom->addWidget(m_close);
  layout->addWidget(m_bottom);

  // The icon of its title strip, or a notice's when the program has none.
  const QIcon icon = QApplication::windowIcon();
  setWindowIcon(icon.isNull() ? style()->standardIcon(QStyle::SP_MessageBoxInformation) : icon);
  // This is the counterpart of SaveFormPos in closeEvent, which stores the window's place when it
  // closes.
  RestoreFormPos(this, false);
  DoSkin();
  connect(m_close, &QPushButton::clicked, this, &QWidget::close);
  // The link is opened outside this window, and the notice is then drawn again from m_text, so the
  // view shows the notice whatever the click did to it.
  connect(m_view, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
    OpenLinkOutside(url, this);
    RefreshIT();
  });
}

void ChatSrvMSG::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_settings);
  Skin::apply(m_strip, Skin::Role::TitleBar, c);
  Skin::apply(m_bottom, Skin::Role::Panel, c);
  Skin::apply(m_title, Skin::Role::TitleText, c);
  Skin::apply(m_frame, Skin::Role::Frame, c);
}

// The text is stored first because RefreshIT reads it from m_text. The window is raised but not
// activated here, in keeping with the quiet set-up in the constructor.
void ChatSrvMSG::ShowServerText(const QString &html) {
  m_text = html;
  show();
  raise();
  RefreshIT();
}

void ChatSrvMSG::RefreshIT() {
  m_view->clear();
  m_view->showOutsideHtml(m_text);
}

// The place is saved before the base class handles the event, while the window is still there.
void ChatSrvMSG::closeEvent(QCloseEvent *event) {
  SaveFormPos(this);
  QWidget::closeEvent(event);
}
