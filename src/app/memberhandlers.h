#pragma once

#include <QObject>
#include <QPointer>

class Dispatcher;
class QMessageBox;
class Sender;
class WindowRegistry;

// The handlers of the member services: service mail, member search,
// profiles and a member's location. Each finds or makes its window through
// the registry.
class MemberHandlers : public QObject {
  Q_OBJECT
 public:
  MemberHandlers(WindowRegistry *windows, Sender *sender, QObject *parent = nullptr);

  void registerWith(Dispatcher &dispatcher);

  // The box of the last location answer, while it is open.
  QMessageBox *locationBox() const { return m_location; }

 private:
  WindowRegistry *m_windows;
  Sender *m_sender;
  QPointer<QMessageBox> m_location;
};
