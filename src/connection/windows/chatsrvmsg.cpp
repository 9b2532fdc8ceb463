#include "connection/windows/chatsrvmsg.h"

#include "foundation/windows/formpos.h"
#include "foundation/linkpolicy.h"
#include "foundation/windows/safebrowser.h"
#include "foundation/windows/openlink.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

ChatSrvMSG::ChatSrvMSG(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ChatSrvMSG"));
  setWindowTitle(QStringLiteral("Server Message."));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(480, 360);

  auto *layout = new QVBoxLayout(this);
  m_title = new QLabel(QStringLiteral("Server Message."), this);
  m_title->setObjectName(QStringLiteral("Label7"));
  layout->addWidget(m_title);
  m_view = new SafeBrowser(this);
  m_view->setObjectName(QStringLiteral("Text1"));
  layout->addWidget(m_view, 1);
  auto *bottom = new QHBoxLayout;
  m_close = new QPushButton(QStringLiteral("Close"), this);
  m_close->setObjectName(QStringLiteral("XPButton2"));
  bottom->addStretch();
  bottom->addWidget(m_close);
  layout->addLayout(bottom);

  RestoreFormPos(this, false);
  connect(m_close, &QPushButton::clicked, this, &QWidget::close);
  connect(m_view, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
    OpenLinkOutside(url);
    RefreshIT();
  });
}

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

void ChatSrvMSG::closeEvent(QCloseEvent *event) {
  SaveFormPos(this);
  QWidget::closeEvent(event);
}
