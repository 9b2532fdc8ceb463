/*
 * Queues the lines for the console and draws them in batches, and passes typed or automatic
 * command lines on to the command interpreter. Output goes from ConsoleAppend into m_pending, and
 * a single-shot timer or outputText moves it into the text view through showPending, which then
 * trims the oldest text. Input takes two paths: Send acts on the result for the input line, while
 * DOCON, which the perform plan calls, leaves that line alone. EnableConsole sets the link state
 * that the interpreter reads through a hook.
 */
#include "rooms/windows/chatdb.h"

#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/session.h"
#include "foundation/twips.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/servicewidgets.h"
#include "rooms/windows/historykeys.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace servicewidgets;

namespace {

constexpr int kMinWidth = 2700;    // twips
constexpr int kMinHeight = 4000;   // twips
constexpr int kTitleHeight = 645;  // twips
constexpr int kInputBarHeight = 450;
// Lines are shown at most this often.
constexpr int kFrameMs = 16;

}  // namespace

// The plan gets its callback before m_commands exists, and DOCON dereferences m_commands, so no
// perform run may start until the constructor has filled it. `settings` and `session` may be null:
// their uses here are guarded.
ChatDB::ChatDB(ChatSettings *settings, Sender *sender, Session *session, JoinRequests *joins, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_settings(settings),
      m_session(session),
      m_plan([this](const QString &command) { DOCON(command); }) {
  setObjectName(QStringLiteral("ChatDB"));
  setWindowTitle(QStringLiteral("Tavemo Console Window."));
  setMinimumSize(twips::toPixels(kMinWidth), twips::toPixels(kMinHeight));
  resize(520, 380);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_frame = panel(this, "Picture1");
  outer->addWidget(m_frame, 1);
  auto *layout = new QVBoxLayout(m_frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  m_titleStrip = Skin::titleStrip(m_frame, QStringLiteral("Picture2"), QStringLiteral("Tavemo Console."));
  m_titleStrip->setAutoFillBackground(true);
  m_titleStrip->setFixedHeight(twips::toPixels(kTitleHeight));
  // The strip's label is looked up by its object name, so that name has to match the one the strip
  // gives it; DoSkin colours it separately from the strip.
  m_title = m_titleStrip->findChild<QLabel *>(QStringLiteral("Label7"));
  layout->addWidget(m_titleStrip);

  m_output = new QPlainTextEdit(m_frame);
  m_output->setObjectName(QStringLiteral("RichTextBox1"));
  m_output->setReadOnly(true);
  m_output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The view itself drops the oldest blocks past this count. A maximum block count also turns off
  // the document's undo history, so removed lines are not kept in memory.
  m_output->setMaximumBlockCount(kOutputLines);
  m_output->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(m_output, 1);

  m_inputBar = panel(m_frame, "Picture4");
  m_inputBar->setFixedHeight(twips::toPixels(kInputBarHeight));
  auto *bar = new QHBoxLayout(m_inputBar);
  bar->setContentsMargins(3, 3, 3, 3);
  m_close = button(m_inputBar, "Command1", QStringLiteral("Close"));
  m_close->setFixedWidth(twips::toPixels(840));
  m_input = new QLineEdit(QStringLiteral("/"), m_inputBar);
  m_input->setObjectName(QStringLiteral("RichTextBox2"));
  m_input->setToolTip(QStringLiteral("Text To Send"));
  m_send = button(m_inputBar, "XPButton4", QStringLiteral("Send"));
  m_send->setFixedWidth(twips::toPixels(780));
  bar->addWidget(m_close);
  bar->addWidget(m_input, 1);
  bar->addWidget(m_send);
  layout->addWidget(m_inputBar);

  auto *status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar1"));
  status->setSizeGripEnabled(true);
  outer->addWidget(status);

  m_menu = new QMenu(this);
  m_menu->setObjectName(QStringLiteral("menuright"));
  QAction *clear = m_menu->addAction(QStringLiteral("Clear Window..."));
  clear->setObjectName(QStringLiteral("clearwin"));

  ConsoleCommands::Hooks hooks;
  hooks.sender = sender;
  hooks.joins = joins;
  // m_rooms is read at each call and not copied here, so setRooms may come after construction;
  // until then the hook gives null.
  hooks.rooms = [this] { return m_rooms ? m_rooms() : nullptr; };
  hooks.append = [this](const QString &text) { ConsoleAppend(text); };
  hooks.myNick = [this] { return m_session ? m_session->MyNick : QString(); };
  hooks.enableGameMenu = [this] { Q_EMIT gameMenuRequested(); };
  hooks.pickInviteRoom = [this](const QString &nick, const QStringList &rooms) {
    Q_EMIT inviteRoomPickRequested(nick, rooms);
  };
  // Also read at each call, so a change through EnableConsole counts from the next command on.
  hooks.linkUp = [this] { return m_linkUp; };
  m_commands = std::make_unique<ConsoleCommands>(std::move(hooks));
  m_showTimer.setSingleShot(true);
  connect(&m_showTimer, &QTimer::timeout, this, &ChatDB::showPending);

  connect(m_send, &QPushButton::clicked, this, &ChatDB::Send);
  connect(m_input, &QLineEdit::returnPressed, this, &ChatDB::Send);
  // The line edit's key presses pass through eventFilter first, which is how Up and Down reach the
  // history.
  m_input->installEventFilter(this);
  connect(m_close, &QPushButton::clicked, this, &QWidget::hide);
  connect(clear, &QAction::triggered, this, &ChatDB::clearWindow);
  // For a scroll area the position comes in viewport coordinates, so it is mapped from the
  // viewport and not from the text view itself.
  connect(m_output, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &pos) { m_menu->popup(m_output->viewport()->mapToGlobal(pos)); });

  setWindowPicture(this, m_titleStrip);
  if (m_settings) ApplyTransparency(this, *m_settings);
  RestoreFormPos(this, false);
  DoSkin();
}

ChatDB::~ChatDB() = default;

// Reads the scheme afresh, so it can be called again after a colour change. The constructor calls
// it last because every widget it touches must exist by then.
void ChatDB::DoSkin() {
  const ColorScheme scheme = Skin::schemeOf(m_settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, scheme);
  Skin::apply(m_inputBar, Skin::Role::Panel, scheme);
  Skin::apply(m_title, Skin::Role::TitleText, scheme);
  Skin::apply(m_frame, Skin::Role::Frame, scheme);
  Skin::apply(m_output, Skin::Role::DataView, scheme);
  Skin::apply(m_input, Skin::Role::Input, scheme);
}

QString ChatDB::outputText() {
  showPending();
  return m_output->toPlainText();
}

void ChatDB::ConsoleAppend(const QString &text) {
  m_pending.append(text);
  // Counts the characters alone; the loop below adds one line break between each two lines. Three
  // waiting lines of 200,000 characters make 600,002, over the limit, so the oldest goes and
  // 400,001 stay. The last line is never dropped here, however long it is: trimOutput deals with
  // it.
  m_pendingText += text.size();
  // Lines the output would cut as soon as they are in go now: the newest
  // kOutputLines, and of them the newest that fit kOutputText, stay.
  while (m_pending.size() > 1 &&
         (m_pending.size() > kOutputLines || m_pendingText + m_pending.size() - 1 > kOutputText))
    m_pendingText -= m_pending.takeFirst().size();
  // A showing is already due and will take this line along.
  if (m_showTimer.isActive()) return;
  // With nothing shown yet, a whole frame counts as passed. If the interval is 16 ms and the last
  // showing was 5 ms ago, the wait is 11 ms; later than that it is 0. Even a wait of 0 goes
  // through the event loop, so lines appended in the same handler are still shown together.
  const qint64 since = m_lastShown.isValid() ? m_lastShown.elapsed() : kFrameMs;
  m_showTimer.start(static_cast<int>(qMax<qint64>(0, Clock::interval(kFrameMs) - since)));
}

void ChatDB::showPending() {
  // outputText gets here ahead of the timer, which then has nothing left to show.
  m_showTimer.stop();
  if (m_pending.isEmpty()) return;
  m_lastShown.start();
  // One block per line, all in one edit: the old lines are never set again,
  // and the oldest go once the output holds kOutputLines.
  QTextCursor end(m_output->document());
  end.movePosition(QTextCursor::End);
  end.beginEditBlock();
  for (const QString &line : std::as_const(m_pending)) {
    // An empty document already has one block, and the first line goes into it; a new block there
    // would leave a blank line on top.
    if (!m_output->document()->isEmpty()) end.insertBlock();
    end.insertText(line);
  }
  end.endEditBlock();
  m_pending.clear();
  m_pendingText = 0;
  // Trimming waits until the edit block is closed, so the whole batch is measured at once.
  trimOutput();
  // The text may have been cut since, so the end is looked up again. Setting this cursor also
  // drops a selection made in the output.
  end.movePosition(QTextCursor::End);
  m_output->setTextCursor(end);
  m_output->ensureCursorVisible();
}

// Past kOutputText characters the oldest whole lines go, in one cut; a line
// longer than that alone goes too.
void ChatDB::trimOutput() {
  QTextDocument *output = m_output->document();
  // characterCount includes the final block's separator, hence the 1 taken off. With 500,120
  // characters of text, `over` is 120.
  const int over = output->characterCount() - 1 - kOutputText;
  if (over <= 0) return;
  // Finds the first line that starts at or after `over`, so that no line is cut in half. With
  // lines starting at 0, 80 and 150 and an `over` of 120, the third is kept and 150 characters go.
  QTextBlock kept = output->firstBlock();
  while (kept.isValid() && kept.position() < over) kept = kept.next();
  // No line starts late enough, so the last one alone exceeds the limit and the output is emptied.
  if (!kept.isValid()) {
    m_output->clear();
    return;
  }
  QTextCursor cut(output);
  // A new cursor stands at position 0; keeping the anchor there selects everything before the kept
  // line.
  cut.setPosition(kept.position(), QTextCursor::KeepAnchor);
  cut.removeSelectedText();
}

void ChatDB::resetInput() {
  m_input->setText(QStringLiteral("/"));
  m_input->end(false);
}

void ChatDB::clearOutput() {
  // The waiting lines go as well, or the timer would bring them back into the emptied output.
  m_showTimer.stop();
  m_pending.clear();
  m_pendingText = 0;
  m_output->clear();
}

void ChatDB::clearWindow() {
  resetInput();
  clearOutput();
  m_input->setFocus();
  m_input->end(false);
}

// Text that fails the wire check stays in the input line, and the interpreter never sees it.
void ChatDB::Send() {
  const QString line = m_input->text();
  if (!CheckWireText(QStringLiteral("Console"), line, this)) return;
  // The interpreter decides what becomes of the typed line: Keep leaves it for editing, Reset puts
  // the "/" back, and Clear empties the output too.
  switch (m_commands->Send(line)) {
    case ConsoleCommands::Input::Keep:
      break;
    case ConsoleCommands::Input::Reset:
      resetInput();
      break;
    case ConsoleCommands::Input::Clear:
      resetInput();
      clearOutput();
      break;
  }
}

void ChatDB::DOCON(const QString &line) {
  // A command the wire cannot carry is left out, as the run is silent.
  if (cp1252::firstUnsendable(line)) return;
  m_commands->Perform(line);
}

// Only an autojoin value of exactly 1 runs the list. The trigger is passed on, and whether this
// login has had its run is left to the plan.
void ChatDB::RunPerformList(PerformPlan::Trigger trigger) {
  if (!m_settings || m_settings->autojoin != 1) return;
  m_plan.run(m_settings->PerformList, trigger);
}

void ChatDB::EnableConsole(bool on) {
  // The window stays usable: a line typed meanwhile is refused aloud
  // instead of vanishing.
  m_linkUp = on;
  // A link coming up starts nothing by itself: the perform list waits for RunPerformList.
  if (!on) m_plan.stop();
}

bool ChatDB::eventFilter(QObject *watched, QEvent *event) {
  // Up and Down bring back a refused line once there is one.
  if (watched == m_input && event->type() == QEvent::KeyPress && !m_commands->history().entries().isEmpty())
    return HistoryKey(static_cast<QKeyEvent *>(event), m_commands->history(), [this](const QString &entry) {
      // The recalled entry replaces whatever was typed, with the cursor behind it and nothing
      // selected.
      m_input->setText(entry);
      m_input->end(false);
    });
  return QWidget::eventFilter(watched, event);
}

void ChatDB::showEvent(QShowEvent *event) {
  // Opened, the console has the keyboard in its input line; a window the
  // window manager brings back keeps where the member left it.
  if (!event->spontaneous()) m_input->setFocus();
  QWidget::showEvent(event);
}

void ChatDB::changeEvent(QEvent *event) {
  // Coming to the front puts the cursor behind the text and clears any selection, so the next key
  // adds to the "/" instead of replacing it.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) m_input->end(false);
  QWidget::changeEvent(event);
}

void ChatDB::closeEvent(QCloseEvent *event) {
  // The window lives for the whole run: the close box only hides it.
  event->ignore();
  SaveFormPos(this);
  hide();
}
