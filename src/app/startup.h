#pragma once

#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/singleinstance.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class ChatConfig;
class CopiesAtEnd;
class ChatLogin;
class ChatMain;
class ChatSettings;
class ConnectionParts;
class EventSounds;
class SecretStore;
class WindowRegistry;

// The program's start: checks, folders, settings, smiley pictures, list
// files, then the login window. Questions are asked with boxes that do not
// block; start-up goes on from their answers.
class Startup : public QObject {
  Q_OBJECT
 public:
  explicit Startup(QObject *parent = nullptr);
  ~Startup() override;

  void Main();

  Session &session() { return m_session; }
  ErrorLog &errorLog() { return m_errorLog; }
  ChatSettings *settings() const { return m_settings.get(); }
  ChatConfig *configWindow() const;
  EventSounds *sounds() const { return m_sounds.get(); }
  // Shows the settings window on one of its pages (4 "Server", 7 "Away Msg's!").
  void ShowConfigPage(int page);
  ChatMain *mainWindow() const;
  ChatLogin *loginWindow() const;
  // The program's windows, once start-up made them.
  WindowRegistry *windows() const { return m_windows.get(); }
  // The server connection and the session's life, once the windows exist.
  ConnectionParts *net() const { return m_net.get(); }
  // Tests keep saved passwords in memory instead of the desktop keyring.
  void setSecretStore(SecretStore *secrets) { m_secretStore = secrets; }
  // The question that start-up waits on, while there is one.
  QMessageBox *pendingQuestion() const { return m_question; }

  // Tests replace the media-player probe.
  void setMediaProbe(std::function<bool()> probe) { m_mediaProbe = std::move(probe); }

 Q_SIGNALS:
  // The login window is shown; the program lives on in its windows.
  void started();
  // The program ends here with this exit code.
  void ended(int exitCode);

 private:
  void checkSingleInstance();
  void createWindows();
  void mainMade(ChatMain *main);
  void writeSmileyFiles(ChatMain *main);
  void readListFiles();
  void showLogin();
  // What the login window does not need: the keyring, the sound files, the
  // local address, the main window and the tray.
  void afterFirstPaint();
  void makeFolder(const QString &name);
  QMessageBox *ask(const QString &title, const QString &text, bool questionIcon);
  // The exit path's end: ended() once the copies still being made are
  // saved and the failure of any is told.
  void endAfterCopies(int exitCode);
  void leaveScreen();

  Session m_session;
  ErrorLog m_errorLog;
  SingleInstance m_instance;
  std::unique_ptr<ChatSettings> m_settings;
  std::unique_ptr<EventSounds> m_sounds;
  std::unique_ptr<ConnectionParts> m_net;
  std::unique_ptr<WindowRegistry> m_windows;
  SecretStore *m_secretStore = nullptr;
  QPointer<QMessageBox> m_question;
  std::function<bool()> m_mediaProbe;
  QPointer<CopiesAtEnd> m_ending;
};
