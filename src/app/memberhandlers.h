#pragma once

#include "foundation/windows/noticequeue.h"

#include <QObject>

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

  // The box of the location answer on screen, while it is open.
  QMessageBox *locationBox() const { return m_locations.current(); }

 private:
  WindowRegistry *m_windows;
  Sender *m_sender;
  NoticeQueue m_locations;
};
