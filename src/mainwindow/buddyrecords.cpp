/*
 * Splits list entries, words captions, tooltips and refusal boxes, and cleans typed names, in
 * functions that keep no state. The three cleaners share withoutSeparators and differ in how they
 * treat spaces.
 */
#include "mainwindow/buddyrecords.h"

namespace buddy {

namespace {

constexpr QChar kNbsp(0x00A0);
const QString kCr = QStringLiteral("\r");
const QString kCrLf = QStringLiteral("\r\n");

// Separators of entries and records, and anything that is no printable text.
QString withoutSeparators(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    // These characters are dropped, not replaced: "a.b;c" becomes "abc". A cleaned group name
    // therefore holds no ".", and split finds its end correctly.
    if (c == u';' || c == u':' || c == u'.' || c.unicode() < 0x20 || c.unicode() == 0x7F) continue;
    out.append(c);
  }
  return out;
}

}  // namespace

BuddyEntry BuddyEntry::split(const QString &name) {
  // "Work.a.b" gives the group "Work" and the nick "a.b"; ".ann" gives an empty group, just as
  // "ann" does.
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot < 0) return {QString(), name};
  return {name.left(dot), name.mid(dot + 1)};
}

int PresenceImage(bool away, bool inRoom) {
  // Relies on each in-room picture being numbered one above its plain one: away in a room is 3 + 1
  // = 4. Offline does not come from here.
  return (away ? Away : Online) + (inRoom ? 1 : 0);
}

QString BuddyTooltipText(const QString &nick, bool away, bool inRoom, bool idle, const QString &version,
                         const QString &awayText) {
  QString t = kNbsp + QStringLiteral("User: ") + nick + QLatin1Char(' ') + kCr;
  // The away text appears only for an away buddy; idle then adds to the same line instead of
  // getting its own.
  if (away) {
    t += kNbsp + QStringLiteral("Away");
    if (idle) t += kNbsp + QStringLiteral("and Idle");
    t += QLatin1Char(':') + kCrLf + QStringLiteral("  ") + awayText + kCrLf;
  } else if (idle) {
    t += QStringLiteral("  Idle..") + kCrLf;
  }
  if (inRoom) t += kNbsp + QStringLiteral("In Channel.. ") + kCrLf;
  t += kNbsp + QStringLiteral("Version: (") + version.left(kMaxVersion) + QStringLiteral(") ");
  return t;
}

QString LoadedCaption(const QString &group, int total) {
  return group + QStringLiteral("(0/%1)").arg(total);
}

QString GroupCaption(const QString &group, int shown, int total) {
  return group + QStringLiteral(" (%1/%2)").arg(shown).arg(total);
}

QString CleanBuddyName(const QString &typed) {
  QString name = typed;
  // Spaces are turned first and none are trimmed, so " ann lee" becomes "_ann_lee".
  name.replace(QLatin1Char(' '), QLatin1Char('_'));
  return withoutSeparators(name);
}

QString CleanGroupName(const QString &typed) {
  // Trimmed again because dropping a separator can bare a space: "; Work" becomes " Work", then
  // "Work".
  return withoutSeparators(typed.trimmed()).trimmed();
}

QString CleanRenamedName(const QString &typed) {
  const QString name = withoutSeparators(typed);
  // Trimming serves the test only; the name goes back with its outer spaces.
  return name.trimmed().isEmpty() ? QString() : name;
}

QString InvalidBuddyText() {
  return QStringLiteral("Invalid Buddy Name: {buddies}");
}

QString InvalidBuddyTitle() {
  return QStringLiteral("Invalid Buddy Name");
}

QString DuplicateBuddyText(const QString &nick) {
  return QStringLiteral("A buddy with the user name ") + nick + QStringLiteral(" already exists.");
}

QString DuplicateBuddyTitle() {
  return QStringLiteral("User Already Exists.");
}

QString DuplicateFolderText(const QString &group) {
  return QStringLiteral("A folder with the name ") + group + QStringLiteral(" already exists.");
}

QString DuplicateFolderTitle() {
  return QStringLiteral("Folder Already Exists.");
}

}  // namespace buddy
