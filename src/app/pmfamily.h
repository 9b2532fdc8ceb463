#pragma once

#include "app/windowfamily.h"
#include "directconnect/windows/chatcapturerectangle.h"

#include <QPointer>

class ChatPM;

// The private-message window and the screenshots taken for a conversation.
class PmFamily : public WindowFamily {
 public:
  PmFamily(WindowRegistry &windows, WindowKeeper &keeper) : WindowFamily(windows, keeper) {}

  // --- private messages: one window, made hidden at login ---
  ChatPM *pm();
  ChatPM *loadedPM() const;

  // --- screenshots ---
  // A new capture overlay for this conversation, in place of any other,
  // when a capture may start now; otherwise null and nothing happens.
  ChatCaptureRectangle *startCapture(ChatCaptureRectangle::Target target, bool minimiseFirst);
  ChatCaptureRectangle *loadedCapture() const { return m_capture; }

 private:
  QPointer<ChatPM> m_pm;
  QPointer<ChatCaptureRectangle> m_capture;
};
