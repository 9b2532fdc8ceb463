#pragma once

#include "connection/outrooms.h"
#include "directconnect/directenv.h"
#include "directconnect/linkstate.h"
#include "directconnect/pmlines.h"
#include "directconnect/toolbarlook.h"
#include "directconnect/transferprogress.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class FileReceiver;
class FileSender;
class PeerSocket;

// A message box the link asks the window to show (with open()).
struct LinkBox {
  enum class Icon { None, Critical, Information, Exclamation };
  QString text;
  QString title;
  Icon icon = Icon::None;
  int configPage = 0;  // when not 0: open the settings on this page after the box

  friend bool operator==(const LinkBox &, const LinkBox &) = default;
};

// The direct link of one conversation tab and the files that cross it: the
// link's state machine (request, offer, accept, cancel, close and the
// socket's events), the sending and receiving halves of the transfer, and
// everything the PM window shows of them as data. The window calls the
// member's actions and the server's notices on it and redraws from
// toolbar(), statusText() and the progress values when they change.
class DirectConnection : public QObject {
  Q_OBJECT
 public:
  DirectConnection(const QString &partner, const DirectEnv &env, QObject *parent = nullptr);
  ~DirectConnection() override;

  QString partner() const { return m_partner; }
  LinkState linkState() const { return m_link; }
  TransferState transferState() const { return m_transfer; }
  QString offerAddress() const { return m_offerAddress; }
  // A request is looking for a free port.
  bool searching() const { return m_searching; }

  // The toolbar with the idle text of the last step (see IdleWording); the
  // window passes its own wording when it draws a tab it has just selected.
  ToolbarLook toolbar() const { return toolbarLook(m_link, m_transfer, m_idle); }
  ToolbarLook toolbar(IdleWording idle) const { return toolbarLook(m_link, m_transfer, idle); }
  QString statusText() const;
  int socketState() const;
  int localPort() const;
  // "Close Direct Connection.." in the tab's menu.
  bool closeMenuVisible() const;
  // The input box takes dropped files.
  bool acceptsDrops() const;

  TransferCounters outgoing() const { return m_out; }
  TransferCounters incoming() const;
  const ProgressText &outProgress() const { return m_outProgress; }
  const ProgressText &inProgress() const { return m_inProgress; }
  QString outLabel() const { return m_outProgress.whole(); }
  QString inLabel() const { return m_inProgress.whole(); }

  // The member's actions.
  void LinkClick();  // the link icon or text
  void CloseLink();  // also the tab menu's "Close Direct Connection.."
  enum class SendClick { ChooseFile, Aborting, Nothing };
  SendClick SendOrAbortClick();  // the send/abort picture
  bool SendFile(const QString &path, const QString &name);
  bool GoForIt(const QString &path);  // the name is the path's last part
  enum class Drop { Sending, Refused, Ignored };
  Drop DropFiles(const QStringList &paths);
  // The tab closes, alone or with the whole window; `tellPartner` is false
  // only as the program ends, which sends nothing.
  void AboutToClose(bool tellPartner);

  // The partner's notices through the server.
  void ShowOffer(const QString &address);
  void ResetOffer(const QString &notice);
  void ShowPeerAccepting(const QString &senderAddress);
  void OnPeerAbort();

  // Timer steps, public so a test can take them one at a time.
  void BlinkOffer();
  void TransferTick();
  void OfferTimedOut();

  PeerSocket *socket() const { return m_socket; }
  FileSender *sender() const { return m_sender; }

  static constexpr int kBlinkMs = 400;
  static constexpr int kTransferTickMs = 1000;
  // A request nobody takes ends after two minutes: long enough to notice a
  // blinking offer and click it, short enough that the listening port,
  // open to whoever connects first, does not wait all day. The partner's
  // side waits a little longer, so the requester's cancel normally ends it.
  static constexpr int kOfferTimeoutMs = 120 * 1000;
  static constexpr int kOfferGraceMs = 15 * 1000;
  // The most one turn of the event loop takes from the link, and the time
  // after which it stops early; the rest waits for the next turn.
  static constexpr qint64 kTurnBytes = 1024 * 1024;
  static constexpr int kTurnMs = 20;

 Q_SIGNALS:
  // linkState(), transferState() or the toolbar changed.
  void changed();
  void statusChanged();
  void progressChanged();
  void lineAdded(const PmLine &line);
  void boxRequested(const LinkBox &box);
  // For the error log: a refused connection, a dropped frame.
  void errorLogged(const QString &text);

 private:
  // The link's steps by state.
  void RequestLink();
  void AcceptOffer();
  void CancelLink();
  void searchStep();
  void stopSearch();
  void noFreePort();

  // The socket's events.
  void OnLinkRequest();
  void OnLinkConnected();
  void OnLinkClosed();
  void OnLinkError(int number, const QString &description);
  void OnLinkData();
  void takeTurn();
  // The link's end, once every byte it still holds is taken.
  void endAfterTaking(std::function<void()> end);
  void abortIncoming();
  // Hands received bytes to the receiver; false once the link has ended.
  bool take(const QByteArray &data);

  // The send's events.
  void OnSendProgress(qint64 bytes);
  void OnSendComplete();
  void OnSendStopped(const QString &reason);
  void OnSendStalled();
  void completeAbort();

  void OnFileReceived(const QString &path, const QString &name, std::shared_ptr<const KeptFile> kept);
  void OnStoreFailed(const QString &description);

  void linkUp(const PmLine &line);
  // Closes the socket and forgets both halves of any transfer.
  void dropLink();
  void setStates(LinkState link, TransferState transfer, IdleWording idle = IdleWording::Send);
  void setTransfer(TransferState transfer);
  void sendSignal(out::LinkCode code, const QString &argument = QStringLiteral("0"));
  // A line that comes while a received file is still being synced waits
  // until the file's own line is out, so the conversation keeps the order
  // in which things happened.
  void line(const PmLine &l);
  // The line of the oldest file still being finished.
  void settleFinish(const PmLine &l);

  QString myNick() const;
  LinkOptions options() const;
  bool serverConnected() const;

  QString m_partner;
  DirectEnv m_env;
  PeerSocket *m_socket;
  FileSender *m_sender;
  FileReceiver *m_receiver;
  // Lines waiting for the files being finished before them: an empty
  // entry stands for such a file's line.
  QList<std::optional<PmLine>> m_waitingLines;
  QTimer m_blink;
  QTimer m_transferTimer;
  QTimer m_search;
  QTimer m_offerTimeout;

  LinkState m_link = LinkState::Connect;
  TransferState m_transfer = TransferState::Connect;
  IdleWording m_idle = IdleWording::Share;
  QString m_offerAddress;
  bool m_searching = false;
  bool m_abortPending = false;  // the send stopped; the partner is told on a quiet tick
  bool m_turnDue = false;       // a turn of taking received bytes is queued
  quint64 m_linksDropped = 0;
  qint64 m_taken = 0;               // bytes taken from the link, since ever
  QList<qint64> m_abortsAt;         // the partner's aborts, each after that many bytes taken
  std::function<void()> m_linkEnd;  // the link ended, after the bytes it still holds
  qint64 m_nextPort = 0;

  TransferCounters m_out;
  qint64 m_inTick = 0;
  ProgressText m_outProgress;
  ProgressText m_inProgress;
};
