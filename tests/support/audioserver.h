#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

// A real PulseAudio server for one test, with one null sink as its device,
// named to this process in PULSE_SERVER; make it before the first sound.
// The server outlives the object and ends with the process (a server gone
// while Qt's audio client is still there makes that client fail its
// teardown). It can be stopped in the middle, as a server that no longer
// answers.
class AudioServer {
 public:
  AudioServer();
  ~AudioServer();
  AudioServer(const AudioServer &) = delete;
  AudioServer &operator=(const AudioServer &) = delete;

  // Empty once the server takes clients.
  QString error() const { return m_error; }
  // The programs connected to the server now; -1 when that cannot be read.
  int clients() const;
  // The server stops answering anyone, then answers again.
  void stop();
  void resume();

 private:
  QTemporaryDir m_dir;
  pid_t m_pid = -1;
  QString m_error;
};
