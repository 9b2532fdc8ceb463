#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class ChatSettings;
class ErrorLog;
class EventSounds;
class SecretStore;
class Sender;
class Session;
class QWidget;
class WindowRegistry;

// What windows are made with. Each must outlive the registry.
struct WindowServices {
  Session *session = nullptr;
  ChatSettings *settings = nullptr;
  ErrorLog *errorLog = nullptr;
  EventSounds *sounds = nullptr;
  SecretStore *secrets = nullptr;
  Sender *sender = nullptr;
};

// Every window the registry and its families made, and every window another
// window made and handed over: one list, so the theme, the transparency level
// and the exit reach them all, and what was made here is deleted here at the
// end, last made first.
// A window kept anew that the member closed: Qt deletes it at the event
// loop's next turn, and takes back its delete-on-close as it asks for
// that. Asked for again before then, a fresh one is made.
bool ClosedForGood(const QWidget *window);

class WindowKeeper {
 public:
  explicit WindowKeeper(const WindowServices &services) : m_services(services) {}

  const WindowServices &services() const { return m_services; }

  // A window made here: it joins the theme, the transparency and the exit,
  // and is deleted with the registry.
  void keep(QWidget *window);
  // The same, for a kind that comes and goes all evening: the ones already
  // gone are forgotten first.
  void keepAnew(QWidget *window);
  // The window in `slot`, made by `make` when there is none.
  template <typename T, typename Make>
  T *single(QPointer<T> &slot, Make make) {
    if (!slot) {
      slot = make();
      keep(slot.data());
    }
    return slot.data();
  }
  // A window made by another window joins the theme, the transparency and
  // the exit steps.
  void adopt(QWidget *window);
  // Every known window that exists now.
  QList<QWidget *> loaded() const;
  void doAllSkins();
  void setTransparencyAll(bool enable, int alpha);
  // Deletes what was made here, last made first.
  void deleteMade();

 private:
  WindowServices m_services;
  // Made here: deleted here at the end, last made first.
  QList<QPointer<QWidget>> m_made;
  // Made here or adopted.
  QList<QPointer<QWidget>> m_known;
};

// One family of the registry's windows: it makes and wires its own with the
// registry's services, hands each to the keeper, and reaches the windows of
// the other families through the registry.
class WindowFamily : public QObject {
 protected:
  WindowFamily(WindowRegistry &windows, WindowKeeper &keeper)
      : m_windows(windows), m_keeper(keeper), m_services(keeper.services()) {}

  WindowRegistry &m_windows;
  WindowKeeper &m_keeper;
  const WindowServices &m_services;
};
