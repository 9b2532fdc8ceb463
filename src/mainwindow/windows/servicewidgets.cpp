/*
 * Makes named labels, buttons and panels, and carries column widths between a list and the
 * settings. Object names are set so that the widgets can be found by name later. The two width
 * functions must be given the same list kind and column count to mirror each other.
 */
#include "mainwindow/windows/servicewidgets.h"

#include "foundation/twips.h"
#include "foundation/windows/plaintext.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

namespace servicewidgets {

QLabel *label(QWidget *parent, const char *name, const QString &text) {
  auto *l = plainLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text) {
  auto *b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

QWidget *panel(QWidget *parent, const char *name) {
  auto *p = new QWidget(parent);
  p->setObjectName(QLatin1String(name));
  p->setAutoFillBackground(true);
  return p;
}

void setWindowPicture(QWidget *window, QWidget *titleStrip) {
  const QIcon icon(QStringLiteral(":/tray/state4.png"));
  window->setWindowIcon(icon);
  if (auto *image = titleStrip->findChild<QLabel *>(QStringLiteral("Image1")))
    image->setPixmap(icon.pixmap(16, 16));
}

QString caption(QString text) {
  // `text` is the function's own copy, so the caller's string stays unescaped: "Q&A" gives "Q&&A".
  return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

void RestoreColumnWidths(QTreeView *list, ChatSettings::ColumnList which, int columns) {
  for (int i = 1; i <= columns; ++i)
    if (const auto twips = ChatSettings::columnWidth(which, i))
      list->setColumnWidth(i - 1, twips::toPixels(*twips));
}

void SaveColumnWidths(const QTreeView *list, ChatSettings::ColumnList which, int columns) {
  for (int i = 1; i <= columns; ++i)
    ChatSettings::setColumnWidth(which, i, twips::fromPixels(list->columnWidth(i - 1)));
}

}  // namespace servicewidgets
