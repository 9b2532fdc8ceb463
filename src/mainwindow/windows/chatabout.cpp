/*
 * Builds the about dialog entirely in code: a painted logo beside a column of wrapped text labels,
 * with an OK button below. The constructor does the work once, and the same logo serves as picture
 * and window icon. The version text comes from a static function, so it can be formed without
 * opening the dialog.
 */
#include "mainwindow/windows/chatabout.h"

#include "foundation/chatsettings.h"
#include "foundation/windows/plaintext.h"
#include "foundation/windows/transparency.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The rounded tile is inset by 3 pixels, which leaves room for its 2 pixel outline, and the letter
// is centred in the same rectangle.
QPixmap logo() {
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, 0, 64);
  fill.setColorAt(0, QColor(92, 140, 214));
  fill.setColorAt(1, QColor(40, 72, 150));
  p.setBrush(fill);
  p.setPen(QPen(QColor(24, 44, 100), 2));
  p.drawRoundedRect(QRectF(3, 3, 58, 58), 12, 12);
  QFont font(QStringLiteral("Verdana"));
  font.setBold(true);
  font.setPixelSize(40);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(3, 3, 58, 58), Qt::AlignCenter, QStringLiteral("T"));
  return pixmap;
}

// The parent owns the returned label; the object name lets other code find it with findChild.
QLabel *label(QWidget *parent, const char *name, const QString &text, const QFont &font) {
  auto *l = plainLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  l->setWordWrap(true);
  l->setFont(font);
  return l;
}

}  // namespace

ChatAbout::ChatAbout(const ChatSettings *settings, QWidget *parent) : QWidget(parent, Qt::Dialog) {
  setObjectName(QStringLiteral("ChatAbout"));
  // Closing deletes the dialog, so it must be created with new, and a caller must not use its
  // pointer after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("About Tavemo Chat Service."));
  const QPixmap picture = logo();
  setWindowIcon(QIcon(picture));
  // Without settings the dialog stays opaque.
  if (settings) ApplyTransparency(this, *settings);

  QFont verdana(QStringLiteral("Verdana"));
  verdana.setPointSize(9);
  QFont bold = verdana;
  bold.setBold(true);
  QFont small(QStringLiteral("Small Fonts"));
  small.setPointSize(7);

  auto *image = new QLabel(this);
  image->setObjectName(QStringLiteral("Image1"));
  image->setPixmap(picture);
  image->setAlignment(Qt::AlignTop);

  auto *text = new QVBoxLayout;
  text->addWidget(label(this, "Label1",
                        VersionLine(TAVEMO_VERSION_MAJOR, TAVEMO_VERSION_MINOR, TAVEMO_VERSION_PATCH), bold));
  text->addWidget(label(this, "Label2",
                        QStringLiteral("A members-only chat service: rooms, private messages, "
                                       "buddy lists, file transfer and Texas Hold'em."),
                        verdana));
  text->addWidget(label(this, "Label3", QStringLiteral("Written by the Tavemo development team."), verdana));
  text->addWidget(label(this, "Label4",
                        QStringLiteral("This program is provided as is, without warranty of any kind."),
                        small));
  text->addStretch();

  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("Command1"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QWidget::close);

  auto *top = new QHBoxLayout;
  top->addWidget(image);
  top->addSpacing(12);
  // The stretch factor gives the text column the width left beside the logo, and the labels wrap
  // within it.
  top->addLayout(text, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);
  setFixedSize(380, 190);
}

QString ChatAbout::VersionLine(int major, int minor, int revision) {
  // Each arg() call fills the lowest-numbered marker wherever it occurs, so three calls fill five
  // places. For 6, 1, 0 the first call gives "v6.%2  Build: 6.%2.%3", and the next two put in 1
  // twice and 0 once.
  return QStringLiteral("Tavemo Chat v%1.%2  Build: %1.%2.%3").arg(major).arg(minor).arg(revision);
}
