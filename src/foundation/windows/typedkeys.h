#pragma once

#include <memory>

class QEvent;
class QKeyEvent;
class QObject;
class QWidget;

// What the member types, as the program first gets it, for the holds that
// keep keys from a window: a key pressed or released at its window (the
// window system's own event, before any widget has it), a shortcut's look
// at it, or the letters an input method composed (a dead key and its
// letter, an input method's text), which go to the focused widget instead
// of coming as keys.
namespace typedkeys {

enum class Kind { None, Press, Release, Override, Composed };

// What `event` at `watched` is of the member's typing. Composed text the
// program sends on itself is not told apart here: the caller knows when
// it sends.
Kind kindOf(const QObject *watched, const QEvent *event);

// The program's top-level window that `watched`, a widget or a native
// window, belongs to; null when it is none of the program's widgets.
QWidget *windowOf(QObject *watched);

// Dead keys and compose sequences that reached a widget taking no input
// method (a list, a password line) come as keys of their own: held and
// handed to an input line, they would lose their accents. This composes
// them as the input method does, from the keyboard's keysyms and the
// locale's compose table.
class Composer {
 public:
  Composer();
  ~Composer();
  Composer(const Composer &) = delete;
  Composer &operator=(const Composer &) = delete;

  // What the press `key` types: itself, the letters of a sequence it ends
  // as input-method text, or nothing while a sequence goes on.
  std::unique_ptr<QEvent> feed(const QKeyEvent &key);
  // A sequence begun is forgotten.
  void reset();
  // The sequence `other` has begun goes on here, and `other` forgets it.
  void takeOver(Composer &other);
  // A sequence is begun and not yet ended.
  bool composing() const;

 private:
  struct Table;
  std::unique_ptr<Table> m_table;  // loaded at the first key
};

}  // namespace typedkeys
