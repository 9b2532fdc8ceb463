/*
 * Cells are appended to one byte block with each end recorded, so a cell is found from two
 * neighbouring offsets.
 */
#include "foundation/packedtexts.h"

#include "foundation/cp1252.h"

void PackedTexts::clear() {
  m_text = QByteArray();
  m_ends = QList<quint32>();
}

void PackedTexts::reserve(qsizetype rows, qsizetype characters) {
  m_text.reserve(characters);
  m_ends.reserve(rows * m_columns);
}

void PackedTexts::append(std::initializer_list<QStringView> texts) {
  int column = 0;
  for (QStringView text : texts) {
    if (column++ == m_columns) break;
    cp1252::appendWire(m_text, text);
    m_ends.append(static_cast<quint32>(m_text.size()));
  }
  // A row given too few texts is filled with empty ones, because positions are computed from a
  // fixed number of offsets per row.
  for (; column < m_columns; ++column) m_ends.append(static_cast<quint32>(m_text.size()));
}

void PackedTexts::dropFront(qsizetype rows) {
  if (rows <= 0) return;
  if (rows >= size()) {
    clear();
    return;
  }
  const qsizetype texts = rows * m_columns;
  const quint32 gone = m_ends[texts - 1];
  m_text.remove(0, gone);
  m_ends.remove(0, texts);
  // The kept offsets still count the removed bytes: with two columns and ends 3, 5, 9, 10,
  // dropping one row leaves 4, 5.
  for (quint32 &end : m_ends) end -= gone;
}

QString PackedTexts::text(qsizetype row, int column) const {
  return cp1252::toText(wire(row, column));
}

QByteArrayView PackedTexts::wire(qsizetype row, int column) const {
  if (row < 0 || row >= size() || column < 0 || column >= m_columns) return {};
  const qsizetype at = row * m_columns + column;
  const qsizetype start = at == 0 ? 0 : m_ends[at - 1];
  return QByteArrayView(m_text).sliced(start, m_ends[at] - start);
}
