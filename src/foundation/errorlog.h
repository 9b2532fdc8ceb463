#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

// The error log's contents, apart from the window that shows them, so code
// without widgets can report errors and tests can read what was reported.
class ErrorLog : public QObject {
  Q_OBJECT
 public:
  explicit ErrorLog(QObject *parent = nullptr) : QObject(parent) {}

  // "(" time ") ~ " message CR LF, the time as "H:MM:SS AM/PM".
  static QString formatEntry(const QDateTime &when, const QString &message);

  // Entries carry outside text (the server's error notices): an entry's
  // message is cut after this many characters, and once the log holds more
  // than kMaxText its oldest whole entries go, down to about half of it.
  static constexpr qsizetype kMaxEntry = 4000;
  static constexpr qsizetype kMaxText = 512 * 1024;

  // Appends one entry; a non-empty title replaces the heading's title.
  void ShowErrorLog(const QString &message, const QString &title = {});

  QString text() const { return m_text; }
  QString title() const { return m_title; }
  int count() const { return m_count; }
  // Characters let go from the front since the log was last emptied.
  qsizetype dropped() const { return m_dropped; }
  // The window's Close: the log empties; the heading keeps its title.
  void clear();
  // The window was closed for good: the next error starts a fresh log with
  // the design heading.
  void reset();

 Q_SIGNALS:
  // First step of every entry: the event sound player plays this event (8,
  // the error sound).
  void soundRequested(int soundEvent);
  // A window shows itself, plays the error sound and scrolls to the end.
  void entryAdded(const QString &entry, const QString &title);
  void cleared();

 private:
  QString m_text;
  QString m_title;
  int m_count = 0;
  qsizetype m_dropped = 0;
};
