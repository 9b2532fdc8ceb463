#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <initializer_list>

// Rows of a few short texts each, held as one block of the wire's one-byte
// characters (Windows-1252) and an offset for each text: a list of tens of
// thousands of rows costs about its characters, not a string and an
// allocation for every cell. Text that came from the wire comes back whole.
class PackedTexts {
 public:
  explicit PackedTexts(int columns) : m_columns(columns) {}

  void clear();
  void reserve(qsizetype rows, qsizetype characters);
  // A row of `columns` texts, at the end.
  void append(std::initializer_list<QStringView> texts);
  // Takes the first `rows` rows out.
  void dropFront(qsizetype rows);
  qsizetype size() const { return m_ends.size() / m_columns; }
  QString text(qsizetype row, int column) const;
  // The same text as it is kept, without making a string of it.
  QByteArrayView wire(qsizetype row, int column) const;

 private:
  int m_columns;
  QByteArray m_text;
  QList<quint32> m_ends;  // where each text ends; each starts where the one before ends
};
