#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// What the control hands the notification area on each call.
struct TrayRecord {
  int id = 0;  // 1 once a show operation has loaded the record
  QIcon icon;
  QString tip;  // the 64-character tip field
};

// The control's mouse events, numbered as hosts know them.
enum class TrayMouseEvent {
  MouseMove = 1,
  LeftDown = 2,
  LeftUp = 3,
  LeftDouble = 4,
  RightDown = 5,
  RightUp = 6,
  RightDouble = 7,
};

// Why the notification area reported a click; the values are those of
// QSystemTrayIcon::ActivationReason.
enum class TrayActivation { Unknown = 0, Context = 1, DoubleClick = 2, Trigger = 3, MiddleClick = 4 };

// The events one activation stands for. The platform reports whole clicks
// only, so a click becomes its press and release; it never reports the
// pointer resting over the icon, nor a right double click.
QList<TrayMouseEvent> mouseEventsFor(TrayActivation reason);

// The notification area as the control sees it: add, modify and delete one
// icon, and mouse events back.
class TrayBackend : public QObject {
  Q_OBJECT
 public:
  enum class Op { Add = 0, Modify = 1, Delete = 2 };

  using QObject::QObject;
  // Like the platform call, its result tells nothing the control acts on.
  virtual void notify(Op op, const TrayRecord &record) = 0;
  virtual bool trayAvailable() const = 0;

 Q_SIGNALS:
  void mouseEvent(int eventId);
};

// NOTIBAR_TRAY=fake picks the logging fake with a tray, NOTIBAR_TRAY=none the
// fake without one; otherwise the desktop's tray (the fake where there is no
// QApplication to own one).
std::unique_ptr<TrayBackend> createTrayBackend();
// Whether the backend createTrayBackend() would pick has a tray to show in.
bool trayBackendAvailable();
