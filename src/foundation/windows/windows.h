#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <utility>

// The program's windows, found the way its windows name them: by class.
// A window takes part in theming by declaring `Q_INVOKABLE void DoSkin();`.
namespace Windows {

// Every top-level window that exists (loaded), shown or hidden.
QList<QWidget *> loaded();
// The loaded windows of one class ("ChatRoom", "Game" ...).
QList<QWidget *> loadedNamed(const char *className);
// Runs DoSkin on every loaded window that has one.
void doAllSkins();
// Closes every loaded window of these classes through its own close handling.
void closeAllNamed(std::initializer_list<const char *> classNames);

// A single-instance window: the one in `slot`, or a new one made by `create`
// (created hidden; the caller decides whether to show it).
template <typename T, typename Create>
T *single(QPointer<T> &slot, Create &&create) {
  if (!slot) slot = std::forward<Create>(create)();
  return slot.data();
}

}  // namespace Windows
