#pragma once

#include "foundation/windows/skinnable.h"

#include <QUrl>
#include <QWidget>

#include <memory>

class MagneticHook;
class QLabel;
class QStatusBar;
class StreamPlayer;

// "Tavemo Radio..": plays a radio stream, with the station's name and the
// player's status under it. A "radio" link opens it; closing it destroys it
// and the stream stops. It keeps its design colours.
class ChatRadio : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  // The window snaps to the screen's edges and to `magnetParent` through
  // `magnet`, when given.
  ChatRadio(std::unique_ptr<StreamPlayer> player, MagneticHook *magnet = nullptr,
            QWidget *magnetParent = nullptr, QWidget *parent = nullptr);
  ~ChatRadio() override;

  // Plays `url` (http or https only; anything else is refused with false).
  // A window on screen switches its stream in place, as it is (a minimised
  // one stays minimised); a hidden one is shown.
  bool PlayStream(const QUrl &url);
  void DoSkin() override {}

  // Closed by the member, on its way out.
  bool closing() const { return m_closing; }
  StreamPlayer *player() const { return m_player.get(); }
  QString stationText() const;
  QString statusText() const;

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  // The player's status text in the status bar (the failure of one that
  // cannot play too).
  void showStatus();

  std::unique_ptr<StreamPlayer> m_player;
  MagneticHook *m_magnet;
  QWidget *m_screen = nullptr;
  QStatusBar *m_station = nullptr;
  QStatusBar *m_status = nullptr;
  QLabel *m_stationText = nullptr;
  QLabel *m_statusText = nullptr;
  bool m_closing = false;
};
