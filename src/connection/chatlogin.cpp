/*
 * Builds a window with a version label at the bottom right and signals its closing.
 */
#include "connection/chatlogin.h"

#include "foundation/version.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kTwipsPerPixel = 15;
}

ChatLogin::ChatLogin(QWidget *parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Tavemo Chat Login."));
  // Integer division gives 467 by 270 pixels.
  resize(7016 / kTwipsPerPixel, 4056 / kTwipsPerPixel);
  auto *layout = new QVBoxLayout(this);
  layout->addStretch();
  m_version = new QLabel(QStringLiteral("Version: ") + ClientVersionText(), this);
  m_version->setObjectName(QStringLiteral("Label6"));
  layout->addWidget(m_version, 0, Qt::AlignRight);
}

void ChatLogin::closeEvent(QCloseEvent *event) {
  // Qt hides the window after this handler returns, so closeRequested slots run before that.
  event->accept();
  Q_EMIT closeRequested();
}
