/*
 * Shows one member's profile page in a browser window and decides what a click on a link in it
 * does. ShowProfile() loads the HTML. A click then takes two steps: eventFilter() notes where the
 * mouse was pressed, and when the browser reports the link, linkIdAt() turns that point into the
 * link's id. LinkClicked() acts on the id, either passing the address on as a radio request,
 * opening it outside or ignoring it.
 */
#include "mainwindow/windows/chatprofile.h"

#include "foundation/chatsettings.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/openlink.h"
#include "foundation/windows/safebrowser.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/profilerules.h"
#include "mainwindow/windows/servicewidgets.h"

#include <QAbstractTextDocumentLayout>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QVBoxLayout>

using namespace servicewidgets;

ChatProfile::ChatProfile(const QString &nick, Start start, const ChatSettings *settings, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_nick(nick) {
  // Every profile window shares one stored placement.
  setObjectName(QStringLiteral("ChatProfile"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(caption(profile::ViewerTitle(nick)));
  resize(520, 480);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_frame = panel(this, "Picture1");
  outer->addWidget(m_frame, 1);
  auto *layout = new QVBoxLayout(m_frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_titleStrip = Skin::titleStrip(m_frame, QStringLiteral("Picture2"), profile::ViewerTitle(nick));
  m_titleStrip->setAutoFillBackground(true);
  m_title = m_titleStrip->findChild<QLabel *>(QStringLiteral("Label7"));
  m_statusText = label(m_titleStrip, "Label1");
  m_progress = new QProgressBar(m_titleStrip);
  m_progress->setObjectName(QStringLiteral("ProgressBar1"));
  m_progress->setMaximumWidth(100);
  // Shown only while a page loads: empty, it would pass for a text field.
  Skin::meter(m_progress);
  m_progress->hide();
  // Visibility follows the value, so callers only have to set progress. With a minimum of 0, a
  // value of 30 shows the bar and 0 hides it.
  QObject::connect(m_progress, &QProgressBar::valueChanged, m_progress,
                   [bar = m_progress](int value) { bar->setVisible(value > bar->minimum()); });
  m_titleStrip->layout()->addWidget(m_statusText);
  m_titleStrip->layout()->addWidget(m_progress);
  layout->addWidget(m_titleStrip);

  m_view = new SafeBrowser(m_frame);
  m_view->setObjectName(QStringLiteral("WebBrowser1"));
  m_view->setContextMenuPolicy(Qt::NoContextMenu);
  m_view->setFrameShape(QFrame::Box);
  // Mouse events in a scrolling view arrive at its viewport, so a filter on the browser itself
  // would miss the presses.
  m_view->viewport()->installEventFilter(this);
  if (start == Start::Preview) Skin::setBack(m_view, 0xFFD5BB);  // the preview's light blue
  layout->addWidget(m_view, 1);

  m_buttonPanel = panel(m_frame, "Picture4");
  auto *buttons = new QHBoxLayout(m_buttonPanel);
  buttons->setContentsMargins(6, 4, 6, 4);
  buttons->addStretch();
  QPushButton *close = button(m_buttonPanel, "XPButton1", QStringLiteral("Close Profile"));
  buttons->addWidget(close);
  layout->addWidget(m_buttonPanel);
  auto *status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar1"));
  outer->addWidget(status);

  connect(close, &QPushButton::clicked, this, &QWidget::close);
  // anchorClicked() carries just the address, while the action depends on the link's id, so the id
  // is recovered from the last press.
  connect(m_view, &QTextBrowser::anchorClicked, this,
          [this](const QUrl &address) { LinkClicked(linkIdAt(m_pressedAt), address); });
  // Qt sends an empty address when the pointer leaves a link, which clears the text again.
  connect(m_view, qOverload<const QUrl &>(&QTextBrowser::highlighted), this,
          [this](const QUrl &address) { m_statusText->setText(address.toDisplayString()); });

  setWindowPicture(this, m_titleStrip);
  if (m_settings) ApplyTransparency(this, *m_settings);
  RestoreFormPos(this, false);
  DoSkin();
}

void ChatProfile::DoSkin() {
  const ColorScheme scheme = Skin::schemeOf(m_settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, scheme);
  Skin::apply(m_buttonPanel, Skin::Role::Panel, scheme);
  Skin::apply(m_frame, Skin::Role::Frame, scheme);
  Skin::apply(m_title, Skin::Role::TitleText, scheme);
  Skin::apply(m_statusText, Skin::Role::TitleText, scheme);
}

QString ChatProfile::heading() const {
  return m_title->text();
}

void ChatProfile::ShowProfile(const QString &html) {
  m_view->clear();
  // A member's page is outside HTML like any other: unreduced, a kilobyte
  // of nested tables or font faces costs everyone who opens it seconds.
  m_view->showOutsideHtml(html);
  m_progress->setValue(0);  // nothing is loading: the page is here whole
  activateWindow();
  m_view->setFocus();
}

QString ChatProfile::linkIdAt(const QPoint &viewportPos) const {
  // Mouse points are relative to the visible part and the layout counts from the top of the
  // document, so the scroll offsets are added: a press at (40, 10) with the page scrolled down 300
  // becomes (40, 310).
  const QPoint docPos =
      viewportPos + QPoint(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value());
  const int position = m_view->document()->documentLayout()->hitTest(docPos, Qt::ExactHit);
  // ExactHit gives -1 when the point isn't on text, for instance in a margin.
  if (position < 0) return {};
  // A link's id sits on its first character only: follow the link back to it.
  const QTextBlock block = m_view->document()->findBlock(position);
  QString runHref;
  QString runId;
  // Walks the block's fragments up to the one that was hit, carrying the latest id along. For the
  // link "Listen" at positions 10 to 15, the id is on the fragment holding position 10; a press at
  // 13 falls in the next fragment, which has the same address and so keeps that id.
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    const QTextCharFormat format = fragment.charFormat();
    // A different address starts a new run, and the id is dropped so that a link without one
    // doesn't inherit its neighbour's. Plain text counts as a run with an empty address.
    if (format.anchorHref() != runHref) {
      runHref = format.anchorHref();
      runId.clear();
    }
    if (!format.anchorNames().isEmpty()) runId = format.anchorNames().first();
    if (position >= fragment.position() && position < fragment.position() + fragment.length())
      return runHref.isEmpty() ? QString() : runId;
  }
  return {};
}

// The id alone chooses the action; the address is merely handed on.
void ChatProfile::LinkClicked(const QString &linkId, const QUrl &address) {
  switch (profile::ActionFor(linkId)) {
    case profile::LinkAction::Radio:
      Q_EMIT radioRequested(address);
      break;
    case profile::LinkAction::Nothing:
      break;
    case profile::LinkAction::Open:
      OpenLinkOutside(address, this);
      break;
  }
}

bool ChatProfile::eventFilter(QObject *watched, QEvent *event) {
  // Records the press in viewport coordinates, as linkIdAt() expects. The event is passed on, so
  // the browser still handles the click and reports the link.
  if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress)
    m_pressedAt = static_cast<QMouseEvent *>(event)->position().toPoint();
  return QWidget::eventFilter(watched, event);
}

void ChatProfile::closeEvent(QCloseEvent *event) {
  // As the placement is shared, the profile window closed last decides where the next one opens.
  SaveFormPos(this);
  event->accept();
}
