#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <memory>

class ChatSettings;

// Plays one wave file at a time; a new sound cuts off the one playing.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void play(const QString &path) = 0;
};

// Remembers what it was asked to play, for tests.
class RecordingSoundPlayer : public SoundPlayer {
 public:
  void play(const QString &path) override { played.append(path); }
  QStringList played;
};

// The fifteen event sounds: each row's file (in the settings), its gate (the
// enabled state of the row's label) and the master switch "Play Sounds".
class EventSounds : public QObject {
  Q_OBJECT
 public:
  static constexpr int kRows = 15;
  static const QString kDisabled;    // "x-Disabled-x"
  static const QString kChooseFile;  // "*Choose File*"

  EventSounds(ChatSettings *settings, std::unique_ptr<SoundPlayer> player, QObject *parent = nullptr);
  ~EventSounds() override;

  // The one way the program plays a sound.
  void PlayEventSound(int index);

  static QString GetSoundTitle(const QString &path, bool exists);
  static QString caption(int row);

  // A row's gate: open when its file existed when the row was last evaluated.
  bool rowEnabled(int row) const { return m_gates.at(row); }
  // The row's text in the settings window.
  QString title(int row) const { return m_titles.at(row); }
  // Row controls (list, play button) enabled: the master switch is not 0.
  bool rowControlsEnabled() const;

  // Re-reads every row from the settings (titles and gates), as loading does.
  void loadRows();
  // A file was chosen for the row; an empty path means the choice was
  // cancelled, which switches the row off.
  void chooseFile(int row, const QString &path);
  // "x-Disabled-x" picked from the row's list.
  void disableRow(int row);

  // The program's sound events go here (ErrorLog::soundRequested and others).
  static void setCurrent(EventSounds *sounds);
  static EventSounds *current();

 Q_SIGNALS:
  // The main window's "Play Sounds" mark follows the master switch.
  void playSoundsMarkChanged(bool on);
  // A row's title or gate changed; -1 for all of them.
  void rowsChanged(int row);

 private:
  void setTitle(int row, const QString &title);
  void masterChanged(int state);

  ChatSettings *m_settings;
  std::unique_ptr<SoundPlayer> m_player;
  std::array<bool, kRows> m_gates{};
  std::array<QString, kRows> m_titles;
};

// Plays an event through the current EventSounds; nothing when there is none.
void PlayEventSound(int index);
// The sound played when an event's own file cannot be played.
QString DefaultSoundPath();
// Writes the carried default sounds into the data folder's "sounds" when
// missing. Returns the files that could not be written.
QStringList WriteDefaultSounds();
