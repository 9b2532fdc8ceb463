/*
 * Decides whether an event's sound plays and keeps each row's title and gate in step with the
 * settings. The free PlayEventSound passes an event to the current EventSounds, which checks row
 * number, master switch, gate and stored path before the player gets the path. Gates are worked
 * out when rows load or change and when the master switch moves, not at each play, so a file that
 * appears later is noticed only then.
 */
#include "foundation/eventsounds.h"

#include "foundation/chatsettings.h"
#include "foundation/settingsstore.h"
#include "foundation/shippedfile.h"
#include "foundation/utilities.h"

#include <QDir>
#include <QFile>
#include <QUrl>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside one; the
// static makes it run once.
static void ensureSoundResources() {
  static const bool done = [] {
    Q_INIT_RESOURCE(sounds);
    return true;
  }();
  (void)done;
}

namespace {

EventSounds *g_current = nullptr;

const char *const kCaptions[EventSounds::kRows] = {
    "Buddy Online:",     "Buddy Offline:",    "Channel Message:", "ChanHost:",         "PM (New):",
    "PM (Visible):",     "Tavemo Online:",    "Tavemo Offline:",  "Error Message:",    "Holdem Cards:",
    "Holdem Bet/Raise:", "Holdem Check/Call", "Holdem Fold:",     "Holdem Your Turn:", "Holdem Chat:"};

}  // namespace

QString DefaultSoundPath() {
  return AppPath(QStringLiteral("sounds/default.wav"));
}

const QString EventSounds::kDisabled = QStringLiteral("x-Disabled-x");
const QString EventSounds::kChooseFile = QStringLiteral("*Choose File*");

EventSounds::EventSounds(ChatSettings *settings, std::unique_ptr<SoundPlayer> player, QObject *parent)
    : QObject(parent), m_settings(settings), m_player(std::move(player)) {
  connect(settings, &ChatSettings::checkChanged, this, [this](ChatSettings::Check check, int state) {
    if (check == ChatSettings::Check::Play) masterChanged(state);
  });
  loadRows();
}

EventSounds::~EventSounds() {
  // Another object may have become current since; its pointer must stay.
  if (g_current == this) g_current = nullptr;
}

void EventSounds::setCurrent(EventSounds *sounds) {
  g_current = sounds;
}

EventSounds *EventSounds::current() {
  return g_current;
}

QString EventSounds::caption(int row) {
  return QLatin1String(kCaptions[row]);
}

QString EventSounds::GetSoundTitle(const QString &path, bool exists) {
  if (!exists) return kDisabled;
  // Paths carry either separator: stored ones may come from another system.
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
  return cut >= 0 ? path.mid(cut + 1) : path;
}

bool EventSounds::rowControlsEnabled() const {
  return m_settings->Play != 0;
}

void EventSounds::PlayEventSound(int index) {
  if (index < 0 || index >= kRows) return;
  // Only 1 plays, while rowControlsEnabled() accepts any value but 0.
  if (m_settings->Play != 1) return;
  if (!m_gates[index]) return;
  const QString &path = m_settings->sounds[index];
  if (path == kDisabled) return;
  m_player->play(path);
}

void EventSounds::setTitle(int row, const QString &title) {
  // The text change re-evaluates the row's gate.
  m_titles[row] = title;
  // The gate is read from the settings, not from the title, so callers store the row's new path
  // before they come here.
  m_gates[row] = FileExists(m_settings->sounds[row]);
}

void EventSounds::loadRows() {
  for (int i = 0; i < kRows; ++i) {
    const QString &path = m_settings->sounds[i];
    setTitle(i, GetSoundTitle(path, FileExists(path)));
  }
  Q_EMIT rowsChanged(-1);
}

void EventSounds::chooseFile(int row, const QString &path) {
  if (path.isEmpty()) {
    disableRow(row);
    return;
  }
  m_settings->sounds[row] = path;
  // The title shows the chosen file's name without a check; setTitle() still closes the gate if
  // the file is missing.
  setTitle(row, GetSoundTitle(path, true));
  Q_EMIT rowsChanged(row);
}

void EventSounds::disableRow(int row) {
  m_settings->sounds[row] = kDisabled;
  m_titles[row] = kDisabled;
  m_gates[row] = FileExists(kDisabled);
  Q_EMIT rowsChanged(row);
}

void EventSounds::masterChanged(int state) {
  Q_EMIT playSoundsMarkChanged(state == 1);
  // State 1 tests each row's file, 0 closes every gate, and any other value opens them all without
  // looking at the files.
  for (int i = 0; i < kRows; ++i) m_gates[i] = state == 1 ? FileExists(m_settings->sounds[i]) : state != 0;
  Q_EMIT rowsChanged(-1);
}

void PlayEventSound(int index) {
  if (EventSounds *sounds = EventSounds::current()) sounds->PlayEventSound(index);
}

QStringList WriteDefaultSounds() {
  ensureSoundResources();
  QStringList failed;
  const QString folder = AppPath(QStringLiteral("sounds"));
  if (!QDir().mkpath(folder)) return {folder};
  QStringList names;
  for (const char *name : ChatSettings::kSoundNames) names << QLatin1String(name);
  names << QStringLiteral("default");
  for (const QString &name : names) {
    const QString target = folder + QLatin1Char('/') + name + QStringLiteral(".wav");
    // A file already there is kept, so a sound the user has put in its place survives.
    if (QFile::exists(target)) continue;
    QFile source(QStringLiteral(":/sounds/%1.wav").arg(name));
    // One failure does not stop the others; each is listed by its full path.
    if (!source.open(QIODevice::ReadOnly) || !WriteShippedFile(target, source.readAll())) failed << target;
  }
  return failed;
}
