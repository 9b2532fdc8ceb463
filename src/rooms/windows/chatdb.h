#pragma once

#include "foundation/windows/skinnable.h"
#include "rooms/consolecommands.h"
#include "rooms/performplan.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class ChatSettings;
class JoinRequests;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class Sender;
class Session;

// "Tavemo Console Window.": the member's command lines to the server and
// its replies, and the runner of the on-join commands. One window for the
// whole run, made hidden on first use; closing only hides it, so the
// output stays. The output keeps its newest kOutputLines lines, and of them
// no more than kOutputText characters: the server's replies may be long.
class ChatDB : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  static constexpr int kOutputLines = 5000;
  static constexpr int kOutputText = 500'000;

  // `joins` keeps the rooms the member asks for with "/join".
  ChatDB(ChatSettings *settings, Sender *sender, Session *session, JoinRequests *joins = nullptr,
         QWidget *parent = nullptr);
  ~ChatDB() override;

  // The room window, looked up at each use (null while there is none).
  void setRooms(std::function<ConsoleRooms *()> rooms) { m_rooms = std::move(rooms); }

  // A line at the end of the output, brought into view. Lines are shown at
  // most once per display frame: those that come meanwhile go in together,
  // in one edit, and those the output would cut at once are never laid out.
  void ConsoleAppend(const QString &text);
  // The Send button: the input line's text.
  void Send();
  // Runs one line silently, as a perform command; the input line is the
  // member's and is left alone.
  void DOCON(const QString &line);
  // The perform list, when the on-join commands are switched on; at most
  // once per login (see ArmPerformList).
  void RunPerformList(PerformPlan::Trigger trigger);
  // A new login: the next sign-on runs the perform list again.
  void ArmPerformList() { m_plan.arm(); }
  const PerformPlan &performPlan() const { return m_plan; }
  // The link is up or down: while it is down the lines for the server are
  // refused aloud (Up brings them back), and a perform run under way stops.
  void EnableConsole(bool on);
  void DoSkin() override;

  QPlainTextEdit *output() const { return m_output; }
  QLineEdit *input() const { return m_input; }
  QPushButton *sendButton() const { return m_send; }
  QPushButton *closeButton() const { return m_close; }
  QMenu *outputMenu() const { return m_menu; }
  // What the output shows, once the lines waiting are in.
  QString outputText();

 Q_SIGNALS:
  // "/wqkdt": the main window's game menu.
  void gameMenuRequested();
  // "/invite <nick>" with several rooms: the room picker for them.
  void inviteRoomPickRequested(const QString &nick, const QStringList &rooms);

 protected:
  void closeEvent(QCloseEvent *event) override;
  void changeEvent(QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void resetInput();
  void clearWindow();
  // Empties the output, the lines not shown yet included.
  void clearOutput();
  void trimOutput();
  // Shows the lines appended since the last showing.
  void showPending();

  ChatSettings *m_settings;
  Session *m_session;
  std::function<ConsoleRooms *()> m_rooms;
  std::unique_ptr<ConsoleCommands> m_commands;
  PerformPlan m_plan;
  bool m_linkUp = false;
  QWidget *m_frame = nullptr;
  QWidget *m_titleStrip = nullptr;
  QLabel *m_title = nullptr;
  QPlainTextEdit *m_output = nullptr;
  QWidget *m_inputBar = nullptr;
  QLineEdit *m_input = nullptr;
  QPushButton *m_send = nullptr;
  QPushButton *m_close = nullptr;
  QMenu *m_menu = nullptr;
  QStringList m_pending;  // lines not shown yet, oldest first
  qsizetype m_pendingText = 0;
  QTimer m_showTimer;
  QElapsedTimer m_lastShown;
};
