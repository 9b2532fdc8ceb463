#pragma once

#include <QList>
#include <QMessageBox>
#include <QRect>
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class QInputDialog;
class QObject;
class QWidget;

// The most of a box's text shown: boxes carry outside text, and Qt lays a
// long text out slowly (a megabyte takes seconds). Longer texts are cut,
// with " ..." after them.
inline constexpr qsizetype kMaxBoxText = 4000;

// Outside text as a box or a label shows it: cut after kMaxBoxText
// characters (" ..." added), and with a break opportunity (a zero-width
// space) in any run of more than 80 characters without a blank, so that one
// long word cannot make a window as wide as itself.
QString BoundedText(const QString &text);

// How wide `window` must be for a window manager's frame to show `title`
// whole, within its screen.
int TitleWidth(const QWidget *window, const QString &title);

// A message box that never blocks: shown with open(), its text plain, and
// deleted when it closes. Returns the box.
QMessageBox *OpenBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                     QMessageBox::StandardButtons buttons = QMessageBox::Ok, QWidget *parent = nullptr);
// When `box` closes, runs `then` with the button pressed, unless `receiver`
// is gone by then.
void WhenBoxCloses(QMessageBox *box, QObject *receiver,
                   std::function<void(QMessageBox::StandardButton)> then);

// A prompt for one line of text that never blocks: its label plain, as wide
// as its title needs, deleted when it closes. The caller connects its answer
// and opens it. With `accepts`, OK is refused while it returns false: the
// prompt stays open with what was typed.
QInputDialog *NewPrompt(const QString &title, const QString &label, QWidget *parent,
                        std::function<bool(const QString &typed)> accepts = {});

// A secret field (a password) is never shown in a box, not even one
// character of it: a refusal names the character's position instead.
enum class FieldKind { Shown, Secret };

// Text bound for the wire or a list file: when it holds a character the
// wire cannot carry, a box names the field and the character (a secret's
// by its position) and the answer is false; nothing may then be sent or
// saved.
bool CheckWireText(const QString &field, const QString &text, QWidget *parent = nullptr,
                   FieldKind kind = FieldKind::Shown);
QString UnsendableText(const QString &field, char32_t character);
// `position` counts characters from 1.
QString UnsendableSecretText(const QString &field, qsizetype position);
// The same for several fields in order: the first that fails stops the check.
struct WireField {
  QString field;
  QString text;
  FieldKind kind = FieldKind::Shown;
};
bool CheckWireTexts(std::initializer_list<WireField> fields, QWidget *parent = nullptr);

// A box the server or a partner opens while the member may be typing: it
// blocks no window and leaves the keyboard where it is, so no key meant for
// the window in use lands in it or presses its button; the member clicks it
// to use it. Its text plain, deleted when it closes. Returns the box.
QMessageBox *ShowQuietBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                          QMessageBox::StandardButtons buttons = QMessageBox::Ok, QWidget *parent = nullptr);

// Keeps `box` in sight until it closes: a window of the program that
// shows after it or is turned to (the buddy list coming back, a room the
// program opens by itself, Alt+Tab) comes up under it, and it moves off a
// box or prompt it came up over. Quiet boxes are kept so.
void KeepInSight(QWidget *box);

// Where the program's boxes and prompts stand now (frames, global), but
// `besides`: what a note of the program's own keeps clear of.
QList<QRect> BoxesShown(const QWidget *besides = nullptr);
// Where the window's frame stands (global). One not framed yet, or whose
// frame Qt measured while the window manager was still making it, takes
// the frame the program's other windows have.
QRect FrameOf(const QWidget *window);

// Makes a window the server or a partner opens quiet: from then on it shows
// without taking the keyboard from the window in use. Qt reads this only
// when it makes the native window, so it is called before the first show.
// Where the member opens such a window, that way activates it.
void MakeQuiet(QWidget *window);
// Shows a window the program brings up by itself (again) without taking
// the keyboard from the window in use, once: later shows activate it as
// usual. Also for a window whose native window already exists.
void ShowWithoutKeyboard(QWidget *window);
