#pragma once

#include "connection/outmessage.h"

#include <QString>

#include <functional>

// The settings a direct link reads, taken afresh each time they matter.
struct LinkOptions {
  QString lowerRange = QStringLiteral("2000");  // "lower_range": first port a request may listen on
  QString upperRange = QStringLiteral("2100");  // "upper_range": the last one
  bool autoAccept = false;                      // "autoaccept": take an offer at once
  // The largest file a partner may send us; a larger frame ends the link
  // before anything of it is stored.
  qint64 maxReceiveBytes = qint64(2048) * 1024 * 1024;
};

// What every conversation's direct link needs from the rest of the program.
// One value is shared by every slot; its functions are called on the UI
// thread whenever the link needs them, so they return live values.
struct DirectEnv {
  std::function<bool()> serverConnected;               // the server socket is connected
  std::function<void(const OutMessage &)> SendPacket;  // the one sender
  std::function<QString()> myNick;
  std::function<LinkOptions()> options;
  int packetTag = 20;
  QString downloadFolder;  // where received files go ("downloaded")
};

class ChatSettings;

// The settings key of the receive bound, in megabytes (section "General").
inline constexpr const char *kMaxReceiveKey = "max_receive_mb";
// lower_range, upper_range and autoaccept as the settings window holds them
// now, and the receive bound from the settings store.
LinkOptions linkOptionsFrom(const ChatSettings &settings);
