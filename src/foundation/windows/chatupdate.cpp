/*
 * Tells the user of a newer version and offers to fetch it. ShowNewVersion stores the version and
 * link, and the buttons act on those stored values, so it has to run before any click. Upgrading
 * hands the link to a ChatDownloader, while "Maybe Later.." only records the checkbox; both then
 * close the window.
 */
#include "foundation/windows/chatupdate.h"

#include "foundation/updatenotice.h"
#include "foundation/windows/chatdownloader.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/plaintext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text = {}) {
  auto *label = plainLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(true);
  return label;
}

// A button caption shows "&" as a mnemonic; server text must show as typed.
QString escapeMnemonic(QString text) {
  return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

ChatUpdate::ChatUpdate(QWidget *parent) : QWidget(parent) {
  // close() also gives up the window, which is why the button handlers call it last.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("New Version Available!!"));

  auto *layout = new QVBoxLayout(this);
  auto *title = makeLabel(this, "Label7", QStringLiteral("Tavemo Updater."));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  layout->addWidget(title);
  layout->addWidget(makeLabel(this, "Label1",
                              QStringLiteral("Tavemo Chat Server has detected that you are running an older "
                                             "version of Tavemo Chat Client.")));

  auto *grid = new QGridLayout;
  m_client = makeLabel(this, "client");
  m_newVersion = makeLabel(this, "Label5");
  grid->addWidget(makeLabel(this, "Label3", QStringLiteral("Current Version:")), 0, 0);
  grid->addWidget(m_client, 0, 1);
  grid->addWidget(makeLabel(this, "Label4", QStringLiteral("New Version:")), 1, 0);
  grid->addWidget(m_newVersion, 1, 1);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);

  m_link = makeLabel(this, "link");
  m_link->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(m_link);
  layout->addWidget(
      makeLabel(this, "Label2",
                QStringLiteral("It is recommended that you download and install these updates as "
                               "newer versions are released to avoid conflicts.")));

  m_leaveMeAlone = new QCheckBox(QStringLiteral("Leave Me Alone.."), this);
  m_leaveMeAlone->setObjectName(QStringLiteral("Check1"));
  // Has no caption yet: ShowNewVersion writes it once the version is known.
  m_upgrade = new QPushButton(this);
  m_upgrade->setObjectName(QStringLiteral("XPButton1"));
  m_later = new QPushButton(QStringLiteral("Maybe Later.."), this);
  m_later->setObjectName(QStringLiteral("XPButton2"));
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(m_leaveMeAlone);
  buttons->addStretch();
  buttons->addWidget(m_upgrade);
  buttons->addWidget(m_later);
  layout->addLayout(buttons);

  // Each click is stored at once, so the close box keeps the answer too.
  connect(m_leaveMeAlone, &QCheckBox::clicked, this,
          [this](bool checked) { UpdateNotice::WriteNag(m_version, checked); });
  connect(m_upgrade, &QPushButton::clicked, this, &ChatUpdate::upgrade);
  connect(m_later, &QPushButton::clicked, this, &ChatUpdate::maybeLater);
}

// The labels get their text through BoundedText, while m_version and m_linkText keep the full
// strings for WriteNag and the download. A second call replaces what the first one showed.
void ChatUpdate::ShowNewVersion(const QString &clientText, const QString &version, const QString &link) {
  m_version = version;
  m_linkText = link;
  m_client->setText(BoundedText(clientText));
  // The version is cut to 40 characters before escaping, so the cut cannot split a doubled "&":
  // "1&2" becomes "1&&2" and shows as "1&2".
  m_upgrade->setText(
      escapeMnemonic(QStringLiteral("Upgrade to ") + version.left(40) + QStringLiteral(" Now")));
  m_link->setText(BoundedText(link));
  m_newVersion->setText(BoundedText(version));
  show();
  raise();
}

void ChatUpdate::upgrade() {
  // m_downloaderSource, where set, supplies the window; if it returns null, nothing is downloaded.
  // Otherwise a new one is made without a parent, so it outlives this window and deletes itself on
  // close.
  ChatDownloader *downloader = m_downloaderSource ? m_downloaderSource() : new ChatDownloader;
  if (downloader) {
    // Must come before StartUpdate, which hands the path to the download at once.
    downloader->setInstallerPath(UpdateNotice::InstallerPath());
    downloader->StartUpdate(m_linkText);
    downloader->show();
    downloader->raise();
  }
  close();
}

void ChatUpdate::maybeLater() {
  // Stores the box's state even if it was never clicked, so an unticked box is written too.
  UpdateNotice::WriteNag(m_version, m_leaveMeAlone->isChecked());
  close();
}
