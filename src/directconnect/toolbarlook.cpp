/*
 * Turns states into what the member sees: toolbarLook() gives the toolbar's pictures and texts,
 * linkStatusText() the status line for a socket state number. Both work from their arguments alone
 * and remember nothing, so a caller asks again after each change.
 */
#include "directconnect/toolbarlook.h"

// The link state sets the link button and the transfer state the send button. They meet only in
// Accept, where AcceptBlink swaps the link picture. Fields that no case sets keep ToolbarLook's
// defaults.
ToolbarLook toolbarLook(LinkState link, TransferState transfer, IdleWording idle) {
  ToolbarLook look;
  switch (link) {
    case LinkState::Connect:
      look.linkPicture = LinkPicture::kIdle;
      look.linkText = idle == IdleWording::Share ? QStringLiteral("- Connect to Share Files/Pictures..")
                                                 : QStringLiteral("- Connect to Send Files/Pictures..");
      break;
    case LinkState::Accept:
      look.linkPicture =
          transfer == TransferState::AcceptBlink ? LinkPicture::kOfferBlink : LinkPicture::kPending;
      look.linkText = QStringLiteral("- Accept Direct Connection..");
      break;
    case LinkState::Cancel:
      look.linkPicture = LinkPicture::kPending;
      look.linkText = QStringLiteral("- Cancel Direct Connection..");
      break;
    case LinkState::Accepting:
      look.linkPicture = LinkPicture::kPending;
      look.linkText = QStringLiteral("- Abort Direct Connection..");
      break;
    case LinkState::Close:
      look.linkPicture = LinkPicture::kConnected;
      // The text is hidden, so linkText is left unset.
      look.linkTextVisible = false;
      look.transferControls = true;
      break;
  }
  switch (transfer) {
    case TransferState::Sending:
      look.sendPicture = LinkPicture::kSending;
      break;
    case TransferState::AbortClicked:
    case TransferState::AbortStopped:
    case TransferState::AbortFinishing:
      look.sendPicture = LinkPicture::kAbortPending;
      break;
    // AcceptBlink lands here too: it concerns the link button, not this one.
    default:
      look.sendPicture = LinkPicture::kSendFile;
  }
  return look;
}

// The port shown is the local one, even when connected: kListening with 4000 gives "Status:
// Listening: (4000)". A number without a case leaves only "Status: ".
QString linkStatusText(int socketState, int localPort) {
  const QString port = QString::number(localPort);
  QString text;
  switch (socketState) {
    case SocketState::kClosed:
      text = QStringLiteral("Connection Closed");
      break;
    case SocketState::kOpen:
      text = QStringLiteral("Connection in Use");
      break;
    case SocketState::kListening:
      text = QStringLiteral("Listening: (") + port + u')';
      break;
    case SocketState::kConnectionPending:
      text = QStringLiteral("Connection Pending");
      break;
    case SocketState::kResolvingHost:
      text = QStringLiteral("Resolving..");
      break;
    case SocketState::kHostResolved:
      text = QStringLiteral("Host Resolved");
      break;
    case SocketState::kConnecting:
      text = QStringLiteral("Connecting (") + port + u')';
      break;
    case SocketState::kConnected:
      text = QStringLiteral("Connected! (") + port + u')';
      break;
    case SocketState::kPeerClosed:
      text = QStringLiteral("Server Closed");
      break;
    case SocketState::kError:
      text = QStringLiteral("Error!");
      break;
  }
  return QStringLiteral("Status: ") + text;
}
