#pragma once

#include "foundation/chatsettings.h"

#include <QString>

class QLabel;
class QPushButton;
class QTreeView;
class QWidget;

// Small pieces the member-service windows share.
namespace servicewidgets {

// A label that shows its text as typed, never as markup.
QLabel *label(QWidget *parent, const char *name, const QString &text = {});
QPushButton *button(QWidget *parent, const char *name, const QString &text);
// A panel the theme colours.
QWidget *panel(QWidget *parent, const char *name);
// The program's window icon on the window and on its title strip's picture.
void setWindowPicture(QWidget *window, QWidget *titleStrip);
// Text shown as a window or button caption: "&" shows as itself.
QString caption(QString text);

// Column widths of a list, kept in twips in the settings.
void RestoreColumnWidths(QTreeView *list, ChatSettings::ColumnList which, int columns);
void SaveColumnWidths(const QTreeView *list, ChatSettings::ColumnList which, int columns);

}  // namespace servicewidgets
