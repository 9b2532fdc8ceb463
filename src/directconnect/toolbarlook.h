#pragma once

#include "directconnect/linkstate.h"

#include <QString>

// Roles of the link toolbar's pictures; the window maps them to images.
namespace LinkPicture {
inline constexpr int kConnected = 1;
inline constexpr int kIdle = 2;
inline constexpr int kPending = 3;
inline constexpr int kSendFile = 4;
inline constexpr int kSending = 5;
inline constexpr int kAbortPending = 6;
inline constexpr int kOfferBlink = 7;
}  // namespace LinkPicture

// What the PM window's link toolbar shows for the selected conversation.
struct ToolbarLook {
  int linkPicture = LinkPicture::kIdle;  // the link icon
  QString linkText;                      // the text beside it
  bool linkTextVisible = true;
  bool transferControls = false;             // send, screenshot, both progress bars and texts
  int sendPicture = LinkPicture::kSendFile;  // the send/abort picture

  friend bool operator==(const ToolbarLook &, const ToolbarLook &) = default;
};

// The whole toolbar as a function of the conversation's state, so a redraw
// after any change, or after selecting another tab, shows the same thing.
ToolbarLook toolbarLook(LinkState link, TransferState transfer, IdleWording idle);

// The socket state numbers of the link, as the status bar names them.
namespace SocketState {
inline constexpr int kClosed = 0;
inline constexpr int kOpen = 1;
inline constexpr int kListening = 2;
inline constexpr int kConnectionPending = 3;
inline constexpr int kResolvingHost = 4;
inline constexpr int kHostResolved = 5;
inline constexpr int kConnecting = 6;
inline constexpr int kConnected = 7;
inline constexpr int kPeerClosed = 8;
inline constexpr int kError = 9;
}  // namespace SocketState

// "Status: Listening: (2000)" and its kin; the port is the socket's own.
QString linkStatusText(int socketState, int localPort);
