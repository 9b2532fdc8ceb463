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
  QIcon NormalPicture() const { return picNormal_; }
  void setNormalPicture(const QIcon &picture);
  QIcon AnimPicture() const { return picAnimate_; }
  void setAnimPicture(const QIcon &picture);
  int AnimDelay() const { return animDelay_; }
  void setAnimDelay(int ms);
  bool Animating() const { return animating_; }
  void setAnimating(bool on);

  bool iconAdded() const { return iconAdded_; }
  bool normalShown() const { return normalShown_; }
  bool animShown() const { return animShown_; }
  bool addedByTimer() const { return addedByTimer_; }
  TrayBackend *backend() const { return backend_; }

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

  TrayBackend *backend_;  // owned as a child
  QTimer *timer1_;
  QIcon picNormal_;
  QIcon picAnimate_;
  QIcon picTray_;
  TrayRecord trayData_;
  int animDelay_ = 0;
  bool animating_ = false;
  bool iconAdded_ = false;
  bool normalShown_ = false;
  bool animShown_ = false;
  bool addedByTimer_ = false;
};
