#include "privatemessages/windows/linktoolbar.h"

#include "foundation/windows/plaintext.h"
#include "privatemessages/windows/pmpictures.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A transfer bar's width, from what its row can give up to its full length.
constexpr int kBarLeast = 24;
constexpr int kBarMost = 90;

QToolButton *pictureButton(QWidget *parent, const char *name, const QPixmap &picture, const QString &tip) {
  auto *b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setAutoRaise(true);
  b->setIcon(QIcon(picture));
  b->setToolTip(tip);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QProgressBar *bar(QWidget *parent, const char *name, const QColor &colour) {
  auto *b = new QProgressBar(parent);
  b->setObjectName(QLatin1String(name));
  b->setTextVisible(false);
  b->setFixedHeight(6);
  b->setMinimumWidth(kBarLeast);
  b->setMaximumWidth(kBarMost);
  b->setRange(0, 1);
  b->setValue(0);
  QPalette p = b->palette();
  p.setColor(QPalette::Highlight, colour);
  b->setPalette(p);
  return b;
}

QLabel *figures(QWidget *parent, const char *name) {
  auto *l = plainLabel({}, parent);
  l->setObjectName(QLatin1String(name));
  QFont f = l->font();
  f.setPointSizeF(f.pointSizeF() * 0.8);
  l->setFont(f);
  // Room for the widest figures a transfer shows; the bar beside gives way
  // first, and the text is fitted to the width the label gets.
  const qint64 gigabyte = 1073741823;
  const TransferCounters widest{gigabyte, gigabyte, 102399990, gigabyte};
  l->setMinimumWidth(l->fontMetrics().horizontalAdvance(progressText(widest, {}).figures));
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return l;
}

// The figures whole and the file's name in what they leave, shortened in
// its middle to its start and its extension; a label too narrow even for
// the figures cuts them at their end.
void showFitted(QLabel *label, const ProgressText &text) {
  const QFontMetrics metrics = label->fontMetrics();
  const int room = label->contentsRect().width() - metrics.horizontalAdvance(text.figures);
  const auto width = [&metrics](const QString &part) { return metrics.horizontalAdvance(part); };
  setPlainText(label, room >= 0
                          ? text.figures + fitNameLabel(text.nameLabel, room, width)
                          : metrics.elidedText(text.whole(), Qt::ElideRight, label->contentsRect().width()));
}

// A bar's range and value for byte counts that can pass what an int holds.
void setBar(QProgressBar *b, const TransferCounters &c) {
  if (c.maximum <= 0) {
    b->setRange(0, 1);
    b->setValue(0);
    return;
  }
  const double part = std::clamp(static_cast<double>(c.value) / static_cast<double>(c.maximum), 0.0, 1.0);
  b->setRange(0, 1000);
  b->setValue(static_cast<int>(part * 1000));
}

}  // namespace

LinkToolbar::LinkToolbar(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Toolbar1"));
  m_link = pictureButton(this, "Image2", pmpictures::linkPicture(LinkPicture::kIdle), QString());
  m_linkText = plainLabel({}, this);
  m_linkText->setObjectName(QStringLiteral("Label3"));
  m_linkText->setCursor(Qt::PointingHandCursor);
  m_linkText->installEventFilter(this);
  m_send = pictureButton(this, "Image3", pmpictures::linkPicture(LinkPicture::kSendFile),
                         QStringLiteral("Send a File.."));
  m_capture =
      pictureButton(this, "Image4", pmpictures::screenshotPicture(), QStringLiteral("Send a Screenshot.."));
  m_outBar = bar(this, "OutProgress", QColor(255, 0, 0));
  m_inBar = bar(this, "InProgress", QColor(0, 0, 255));
  m_outText = figures(this, "OutLabel");
  m_inText = figures(this, "InLabel");
  m_outText->installEventFilter(this);
  m_inText->installEventFilter(this);
  m_smiley = pictureButton(this, "Image5", pmpictures::smileyPicture(), QStringLiteral("Smileys.."));

  auto *transfers = new QVBoxLayout;
  transfers->setContentsMargins(0, 0, 0, 0);
  transfers->setSpacing(0);
  for (auto [b, l] : {std::pair{m_outBar, m_outText}, std::pair{m_inBar, m_inText}}) {
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(b);
    row->addWidget(l, 1);
    transfers->addLayout(row);
    if (b == m_outBar) m_outRow = row;
  }
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(2);
  layout->addWidget(m_link);
  layout->addWidget(m_linkText);
  layout->addWidget(m_send);
  layout->addWidget(m_capture);
  layout->addLayout(transfers, 1);
  layout->addStretch();
  layout->addWidget(m_smiley);

  connect(m_link, &QToolButton::clicked, this, &LinkToolbar::linkClicked);
  connect(m_send, &QToolButton::clicked, this, &LinkToolbar::sendClicked);
  connect(m_capture, &QToolButton::clicked, this, [this] { Q_EMIT captureRequested(false); });
  m_capture->installEventFilter(this);
  connect(m_smiley, &QToolButton::clicked, this, &LinkToolbar::smileyClicked);
  showIdle();
}

void LinkToolbar::showLook(const ToolbarLook &look) {
  m_look = look;
  m_link->setIcon(QIcon(pmpictures::linkPicture(look.linkPicture)));
  m_linkText->setText(look.linkText);
  m_linkText->setVisible(look.linkTextVisible);
  for (QWidget *w :
       {static_cast<QWidget *>(m_send), static_cast<QWidget *>(m_capture), static_cast<QWidget *>(m_outBar),
        static_cast<QWidget *>(m_inBar), static_cast<QWidget *>(m_outText), static_cast<QWidget *>(m_inText)})
    w->setVisible(look.transferControls);
  m_send->setIcon(QIcon(pmpictures::linkPicture(look.sendPicture)));
}

void LinkToolbar::showProgress(const TransferCounters &out, const ProgressText &outText,
                               const TransferCounters &in, const ProgressText &inText) {
  setBar(m_outBar, out);
  setBar(m_inBar, in);
  m_outProgress = outText;
  m_inProgress = inText;
  fitRows();
}

// The bars give the figures and the names what they need, down to their
// least width. A bar and its label share the row, whose width the toolbar
// alone decides: the bars' width follows from it and the texts in one step,
// and the relayout it makes leads to the same width again. The widgets' own
// widths are no measure: in the middle of a relayout the label can have its
// new width while the bar still has its old one.
void LinkToolbar::fitRows() {
  const QFontMetrics metrics = m_outText->fontMetrics();
  const int frame = m_outText->width() - m_outText->contentsRect().width();
  // Measured in the parts the labels fit them in.
  const auto width = [&metrics](const ProgressText &text) {
    return metrics.horizontalAdvance(text.figures) + metrics.horizontalAdvance(text.nameLabel);
  };
  const int needed = std::max(width(m_outProgress), width(m_inProgress)) + frame;
  const int row = m_outRow->geometry().width() - m_outRow->spacing();
  const int bar = std::clamp(row - needed, kBarLeast, kBarMost);
  if (m_outText->isVisible() && bar != m_outBar->maximumWidth()) {
    // The labels are fitted again when the layout has resized them.
    m_outBar->setMaximumWidth(bar);
    m_inBar->setMaximumWidth(bar);
  }
  showFitted(m_outText, m_outProgress);
  showFitted(m_inText, m_inProgress);
}

void LinkToolbar::showIdle() {
  showLook(toolbarLook(LinkState::Connect, TransferState::Connect, IdleWording::Share));
  showProgress({}, {}, {}, {});
}

bool LinkToolbar::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Resize && (watched == m_outText || watched == m_inText)) {
    if (watched == m_outText)
      fitRows();
    else
      showFitted(m_inText, m_inProgress);
    return false;
  }
  // A button takes only the left button; the right one is the screenshot's too.
  if (watched == m_capture &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::RightButton) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonRelease &&
        m_capture->rect().contains(mouse->position().toPoint()))
      Q_EMIT captureRequested(true);
    return true;
  }
  if (watched == m_linkText && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    Q_EMIT linkClicked();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
