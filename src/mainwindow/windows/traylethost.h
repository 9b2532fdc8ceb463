#pragma once

#include <QIcon>
#include <QObject>
#include <QPluginLoader>
#include <QPointer>
#include <QString>

class NotibarFactory;

// The main window's side of the notification-area icon: loads the Notibar
// library at run time, creates its Traylet control `Traylet1`, loads the
// control's saved properties from the settings and drives it by name. Without
// the library every call does nothing and trayAvailable() is false.
class TrayletHost : public QObject {
  Q_OBJECT

 public:
  // The settings section that holds the control's saved properties.
  static const QString kSection;

  explicit TrayletHost(QObject *parent = nullptr);
  // Destroying the control takes its icon out of the notification area.
  ~TrayletHost() override;

  // Finds libnotibar.so in TAVEMO_PLUGIN_PATH when set, else beside the
  // program; refuses a library whose prog id is not "NotibarLib.Traylet".
  bool load();
  bool isLoaded() const { return m_control != nullptr; }
  QString errorString() const { return m_error; }
  // False without the library or where the desktop has no tray: the main
  // window then minimises instead of hiding to an icon nobody can click.
  bool trayAvailable() const;
  QObject *control() const { return m_control; }

  // Picture i (1 to 4) of the four state pictures as the icon.
  void ShowTrayImage(int index);
  void SetTrayText(const QString &text);
  void DeleteIcon();
  // The active window when the pointer last reached the icon, as decimal
  // text; empty until then.
  QString LastActiveWindow() const { return m_lastActiveWindow; }

  // 1 offline and hidden, 2 offline with the login window, 3 logged in and
  // hidden, 4 logged in and shown; a null icon outside 1 to 4.
  QIcon statusIcon(int index) const;
  static QString pluginFolder();

 Q_SIGNALS:
  void IconMouseMove();
  void IconLeftDown();
  void IconLeftUp();
  void IconLeftDouble();
  void IconRightDown();
  void IconRightUp();
  void IconRightDouble();

 private Q_SLOTS:
  void forwardEvent();

 private:
  bool refuse(const QString &error);
  void loadSavedProperties();
  void recordActiveWindow();

  QPluginLoader m_loader;
  NotibarFactory *m_factory = nullptr;
  QPointer<QObject> m_control;
  mutable QIcon m_statusIcons[4];
  QString m_lastActiveWindow;
  QString m_error;
};
