#pragma once

#include <QByteArray>
#include <QtGlobal>

// The bytes of one JPEG file as they are made: marker segments written
// whole, entropy-coded data through the bit writer, which fills each byte
// from its high bit and follows every 0xFF it completes with a stuffed 0x00.
// The buffer grows when the first size turns out short.
class JpegWriter {
 public:
  explicit JpegWriter(qsizetype reserve = 0);

  qsizetype OutPos() const { return m_pos; }
  void putByte(quint8 b) {
    if (m_pos + 2 > m_buffer.size()) grow(2);
    m_data[m_pos++] = b;
  }
  void putWord(quint16 w) {
    putByte(quint8(w >> 8));
    putByte(quint8(w));
  }
  void putBytes(const QByteArray &bytes);
  void WriteMarker(quint8 code) {
    putByte(0xFF);
    putByte(code);
  }

  void ResetBitWriter() {
    m_bits = 0;
    m_bitCount = 0;
  }
  // The low `count` bits of value, highest first; count is at most 32.
  void WriteBits(int count, quint32 value) {
    m_bits = (m_bits << count) | (value & (count == 32 ? 0xFFFFFFFFu : (1u << count) - 1));
    m_bitCount += count;
    while (m_bitCount >= 8) {
      m_bitCount -= 8;
      const quint8 b = quint8(m_bits >> m_bitCount);
      if (m_pos + 2 > m_buffer.size()) grow(2);
      m_data[m_pos++] = b;
      if (b == 0xFF) m_data[m_pos++] = 0x00;
    }
  }
  // Completes a started byte with 1-bits; nothing at a byte boundary.
  void FlushBits() {
    if (m_bitCount > 0) WriteBits(8 - m_bitCount, 0xFF);
  }

  // The bytes written, trimmed; the writer is empty afterwards.
  QByteArray take();

 private:
  void grow(qsizetype atLeast);

  QByteArray m_buffer;
  uchar *m_data = nullptr;
  qsizetype m_pos = 0;
  quint64 m_bits = 0;
  int m_bitCount = 0;
};
