/*
 * Builds a framed window in the constructor, fetches one page into its view and lays the parts out
 * by hand. The constructor connects the fetcher's signals, applies placement and colours, and then
 * starts the fetch, whose result reaches the view through the connected lambdas. m_address starts
 * as the requested page and becomes the address the fetcher reports, against which openLink
 * resolves relative links. The settings are held by pointer and read again at each DoSkin, so they
 * must outlive the window.
 */
#include "mainwindow/windows/webpagewindow.h"

#include "foundation/chatsettings.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/transparency.h"
#include "foundation/linkpolicy.h"
#include "mainwindow/pagefetcher.h"
#include "foundation/windows/safebrowser.h"
#include "foundation/windows/skin.h"
#include "mainwindow/webhost.h"
#include "foundation/windows/openlink.h"
#include "foundation/windows/plaintext.h"
#include "foundation/twips.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

namespace {

// Layout measures in twips, converted by px() where they are used. The title and button strips
// together take 645 + 405 = 1050, the number resizeEvent subtracts for the page.
constexpr int kTitleHeight = 645;
constexpr int kButtonStripHeight = 405;
constexpr int kStatusHeight = 270;
constexpr int kButtonWidth = 750;

constexpr int px(int value) {
  return twips::toPixels(value);
}

}  // namespace

WebPageWindow::WebPageWindow(const QString &name, const QString &title, const QString &path,
                             const ChatSettings *settings, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_fetcher(new PageFetcher(this)) {
  setObjectName(name);
  // Closing deletes the window, so it must be created with new, and pointers to it end with the
  // close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(title);
  setWindowIcon(QIcon(QStringLiteral(":/tray/state4.png")));
  // A hidden widget gets its resize event when it is about to be shown, so resizeEvent runs after
  // the child pointers below are set.
  resize(px(8400), px(6600));

  m_frame = new QFrame(this);
  m_frame->setObjectName(QStringLiteral("Picture1"));
  m_frame->setAutoFillBackground(true);
  m_titleStrip = new QFrame(m_frame);
  m_titleStrip->setObjectName(QStringLiteral("Picture2"));
  m_titleStrip->setAutoFillBackground(true);
  auto *icon = new QLabel(m_titleStrip);
  icon->setObjectName(QStringLiteral("Image1"));
  icon->setPixmap(windowIcon().pixmap(32, 32));
  icon->setGeometry(px(120), px(80), 32, 32);
  m_title = plainLabel(title, m_titleStrip);
  m_title->setObjectName(QStringLiteral("Label7"));
  QFont titleFont(QStringLiteral("Arial"));
  titleFont.setBold(true);
  titleFont.setPointSize(12);
  m_title->setFont(titleFont);
  m_title->setGeometry(px(120) + 40, px(120), px(6000), px(400));
  m_view = new SafeBrowser(m_frame);
  m_view->setObjectName(QStringLiteral("WebBrowser1"));
  m_buttonStrip = new QFrame(m_frame);
  m_buttonStrip->setObjectName(QStringLiteral("Picture3"));
  m_buttonStrip->setAutoFillBackground(true);
  m_close = new QPushButton(QStringLiteral("Close"), m_buttonStrip);
  m_close->setObjectName(QStringLiteral("Command1"));
  m_status = new QStatusBar(this);
  m_status->setObjectName(QStringLiteral("StatusBar1"));
  m_status->setSizeGripEnabled(true);

  connect(m_close, &QPushButton::clicked, this, &QWidget::close);
  connect(m_view, &QTextBrowser::anchorClicked, this, &WebPageWindow::openLink);
  connect(m_fetcher, &PageFetcher::fetched, this, [this](const QString &html, const QUrl &address) {
    // Set before the page is shown and pageLoaded goes out, so links and listeners work with the
    // page's own address.
    m_address = address;
    m_view->showOutsideHtml(html);
    Q_EMIT pageLoaded();
  });
  connect(m_fetcher, &PageFetcher::failed, this, [this](const QString &error, const QUrl &) {
    // Plain text, so markup in the error shows as characters; m_address keeps the requested page
    // and pageLoaded is not emitted.
    m_view->setPlainText(tr("The page could not be loaded: %1").arg(error));
  });

  if (m_settings) ApplyTransparency(this, *m_settings);
  RestoreFormPos(this, false);
  DoSkin();
  m_address = webhost::ServicePage(path);
  if (m_address.isValid())
    m_fetcher->fetch(m_address);
  else
    m_view->setPlainText(tr("The service's web address in the settings is not valid."));
}

void WebPageWindow::DoSkin() {
  const ColorScheme scheme = m_settings ? m_settings->colors : ColorScheme();
  Skin::apply(m_frame, Skin::Role::Frame, scheme);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, scheme);
  Skin::apply(m_title, Skin::Role::TitleText, scheme);
  Skin::apply(m_buttonStrip, Skin::Role::Panel, scheme);
}

void WebPageWindow::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  const int sw = twips::fromPixels(width());
  const int sh = twips::fromPixels(height());
  const int frameWidth = sw + 10;
  const int frameHeight = sh - kStatusHeight;
  m_status->setGeometry(0, height() - px(kStatusHeight), width(), px(kStatusHeight));
  // Sizes the window is too small for are skipped, as the stored layout does.
  if (frameHeight > 0) m_frame->setGeometry(0, 0, px(frameWidth), px(frameHeight));
  m_titleStrip->setGeometry(0, 0, px(frameWidth + 20), px(kTitleHeight));
  if (frameHeight - kButtonStripHeight >= 0)
    m_buttonStrip->setGeometry(0, px(frameHeight - kButtonStripHeight), px(frameWidth + 20),
                               px(kButtonStripHeight));
  // At a height of 6600 twips the frame is 6330 high: the page starts at 645 and runs for 5280 to
  // 5925, where the button strip begins. Its width is read from the frame, so the frame must be
  // sized first.
  if (frameHeight - 1050 > 0)
    m_view->setGeometry(0, px(kTitleHeight), m_frame->width(), px(frameHeight - 1050));
  m_close->setGeometry(px(frameWidth - kButtonWidth - 50), px(45), px(kButtonWidth),
                       px(kButtonStripHeight - 90));
}

void WebPageWindow::closeEvent(QCloseEvent *event) {
  SaveFormPos(this);
  event->accept();
}

void WebPageWindow::openLink(const QUrl &link) {
  OpenLinkOutside(m_address.resolved(link), this);
}

// The object name differs from that of ChatNews, so each window keeps its own placement.
ChatHelp::ChatHelp(const ChatSettings *settings, QWidget *parent)
    : WebPageWindow(QStringLiteral("ChatHelp"), QStringLiteral("Tavemo Help Topics."),
                    QStringLiteral("/help/"), settings, parent) {}

ChatNews::ChatNews(const ChatSettings *settings, QWidget *parent)
    : WebPageWindow(QStringLiteral("ChatNews"), QStringLiteral("Tavemo News."), QStringLiteral("/news/"),
                    settings, parent) {}
