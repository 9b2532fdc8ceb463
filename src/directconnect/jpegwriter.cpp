/*
 * Holds the buffer side of the JPEG writer: allocation, growth, raw byte copies and the final
 * hand-over.
 */
#include "directconnect/jpegwriter.h"

#include <cstring>

JpegWriter::JpegWriter(qsizetype reserve) {
  m_buffer.resize(std::max<qsizetype>(reserve, 64));
  m_data = reinterpret_cast<uchar *>(m_buffer.data());
}

void JpegWriter::putBytes(const QByteArray &bytes) {
  if (m_pos + bytes.size() + 2 > m_buffer.size()) grow(bytes.size() + 2);
  std::memcpy(m_data + m_pos, bytes.constData(), size_t(bytes.size()));
  m_pos += bytes.size();
}

void JpegWriter::grow(qsizetype atLeast) {
  m_buffer.resize(std::max(m_buffer.size() * 2, m_pos + atLeast));
  // Resizing may move the storage, so the cached pointer must be fetched again.
  m_data = reinterpret_cast<uchar *>(m_buffer.data());
}

QByteArray JpegWriter::take() {
  // Must precede the truncation, since it advances m_pos; fewer than eight leftover bits are not
  // written.
  emitWholeBytes();
  m_buffer.truncate(m_pos);
  QByteArray out = std::move(m_buffer);
  m_buffer = QByteArray();
  m_data = nullptr;
  m_pos = 0;
  return out;
}
