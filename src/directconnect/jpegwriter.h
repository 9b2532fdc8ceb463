#pragma once

#include <QByteArray>
#include <QtGlobal>

// The bytes of one JPEG file as they are made: marker segments written
// whole, entropy-coded data through the bit writer, which fills each byte
// from its high bit and follows every 0xFF it completes with a stuffed 0x00.
// The buffer grows when the first size turns out short. Segments go
// between scans only, after FlushBits.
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

  // Starts a scan's data: a partial byte left from before is dropped.
  void ResetBitWriter() {
    emitWholeBytes();
    m_bits = 0;
    m_bitCount = 0;
  }
  // The low `count` bits of value, highest first; count is at most 32.
  void WriteBits(int count, quint32 value) {
    m_bits = (m_bits << count) | (value & (count == 32 ? 0xFFFFFFFFu : (1u << count) - 1));
    m_bitCount += count;
    if (m_bitCount < 32) return;
    // Four whole bytes at once; only a word holding 0xFF needs stuffing.
    m_bitCount -= 32;
    const quint32 word = quint32(m_bits >> m_bitCount);
    if (m_pos + 8 > m_buffer.size()) grow(8);
    const quint32 inverted = ~word;
    if (((inverted - 0x01010101u) & ~inverted & 0x80808080u) == 0) {
      m_data[m_pos] = uchar(word >> 24);
      m_data[m_pos + 1] = uchar(word >> 16);
      m_data[m_pos + 2] = uchar(word >> 8);
      m_data[m_pos + 3] = uchar(word);
      m_pos += 4;
    } else {
      for (int shift = 24; shift >= 0; shift -= 8) putStuffed(quint8(word >> shift));
    }
  }
  // Completes a started byte with 1-bits (nothing at a byte boundary) and
  // writes out everything held.
  void FlushBits() {
    if (m_bitCount % 8) WriteBits(8 - m_bitCount % 8, 0xFF);
    emitWholeBytes();
  }

  // The bytes written (whole bytes of the bit writer too), trimmed; the
  // writer is empty afterwards.
  QByteArray take();

 private:
  void grow(qsizetype atLeast);
  void putStuffed(quint8 b) {
    m_data[m_pos++] = b;
    if (b == 0xFF) m_data[m_pos++] = 0x00;
  }
  void emitWholeBytes() {
    if (m_pos + 2 * (m_bitCount / 8) + 2 > m_buffer.size()) grow(2 * (m_bitCount / 8) + 2);
    for (; m_bitCount >= 8; m_bitCount -= 8) putStuffed(quint8(m_bits >> (m_bitCount - 8)));
  }

  QByteArray m_buffer;
  uchar *m_data = nullptr;
  qsizetype m_pos = 0;
  quint64 m_bits = 0;  // the low m_bitCount bits are waiting to be written
  int m_bitCount = 0;
};
