#pragma once

#include <QObject>
#include <QString>

// The login state that every subsystem shares, for one run of the program.
// Zero, empty or false at start, as the program starts.
class Session : public QObject {
  Q_OBJECT
 public:
  explicit Session(QObject *parent = nullptr) : QObject(parent) {}

  int PacketTag = 0;             // second byte of every frame; 20 from start-up on
  QString LocalAddress;
  bool AutoLoginPending = false;
  bool LoggedIn = false;
  int FloodLimit = 0;            // 5 from start-up on; the server may replace it
  QString AwayText;
  bool IsAway = false;
  QString MyNick;
  QString MyPassword;            // only while logging in; never stored or logged
  bool ReconnectWanted = false;
  QString AdHtml;
  bool AutoReconnectFlag = false;
  int ScrollThreshold = 0;
  bool CanHideAds = false;
  bool CanChanBan = false;
  bool CanBan = false;
  bool CanSuspend = false;
};
