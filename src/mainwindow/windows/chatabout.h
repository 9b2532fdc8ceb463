#pragma once

#include "foundation/windows/skinnable.h"

#include <QWidget>

class ChatSettings;

// The about box: the logo, the version line and the credits, with "OK".
class ChatAbout : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  explicit ChatAbout(const ChatSettings *settings = nullptr, QWidget *parent = nullptr);

  // "Tavemo Chat v6.1  Build: 6.1.0" for version 6.1.0.
  static QString VersionLine(int major, int minor, int revision);

  void DoSkin() override {}  // keeps its design colours
};
