#pragma once

#include "traycontrol/windows/traybackend.h"

#include <QIcon>
#include <QObject>
#include <QString>

class QTimer;

// The Traylet control: one icon in the notification area with a tip, showing
// a normal or an animated picture, alternating them on a timer, and raising
// the icon's mouse actions as events. Hosts drive it by name.
class Traylet : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString IconText READ IconText WRITE setIconText)
  Q_PROPERTY(QIcon NormalPicture READ NormalPicture WRITE setNormalPicture)
  Q_PROPERTY(QIcon AnimPicture READ AnimPicture WRITE setAnimPicture)
  Q_PROPERTY(int AnimDelay READ AnimDelay WRITE setAnimDelay)
  Q_PROPERTY(bool Animating READ Animating WRITE setAnimating)

 public:
  // Takes `backend` over.
  explicit Traylet(std::unique_ptr<TrayBackend> backend, QObject *parent = nullptr);
  ~Traylet() override;

  QString IconText() const;
  void setIconText(const QString &text);
  QIcon NormalPicture() const { return m_picNormal; }
  void setNormalPicture(const QIcon &picture);
  QIcon AnimPicture() const { return m_picAnimate; }
  void setAnimPicture(const QIcon &picture);
  int AnimDelay() const { return m_animDelay; }
  void setAnimDelay(int ms);
  bool Animating() const { return m_animating; }
  void setAnimating(bool on);

  bool iconAdded() const { return m_iconAdded; }
  bool normalShown() const { return m_normalShown; }
  bool animShown() const { return m_animShown; }
  bool addedByTimer() const { return m_addedByTimer; }
  TrayBackend *backend() const { return m_backend; }

  // The two pictures a control placed new on a host starts with.
  static QIcon designNormalPicture();
  static QIcon designAnimPicture();

 public Q_SLOTS:
  void ShowNormalIcon();
  void ShowAnimIcon();
  void DeleteIcon();
  // The saved properties through a bag object with the invokable methods
  // QVariant ReadProperty(QString name, QVariant defaultValue) and
  // void WriteProperty(QString name, QVariant value), matching names
  // without regard to letter case.
  void ReadProperties(QObject *bag);
  void WriteProperties(QObject *bag) const;

 Q_SIGNALS:
  void IconMouseMove();
  void IconLeftDown();
  void IconLeftUp();
  void IconLeftDouble();
  void IconRightDown();
  void IconRightUp();
  void IconRightDouble();
  // Every property setter ends here, under the property's saved name.
  void PropertyChanged(const QString &name);

 private:
  void LoadNormalIconData();
  void LoadAnimIconData();
  void showLoaded();
  void Timer1_Timer();
  void picTray_MouseMove(int eventId);
  void applyTimer();

  TrayBackend *m_backend;  // owned as a child
  QTimer *m_timer1;
  QIcon m_picNormal;
  QIcon m_picAnimate;
  QIcon m_picTray;
  TrayRecord m_trayData;
  int m_animDelay = 0;
  bool m_animating = false;
  bool m_iconAdded = false;
  bool m_normalShown = false;
  bool m_animShown = false;
  bool m_addedByTimer = false;
};
