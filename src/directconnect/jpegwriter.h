#pragma once

#include <QByteArray>
#include <QtEndian>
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
  // The bit writer's state held in local variables while a scan is coded,
  // written back when it goes. Through the writer's own fields every byte
  // store would make the compiler reload them. Use the writer again only
  // after the sink is gone.
  class BitSink {
   public:
    explicit BitSink(JpegWriter &out) : m_out(out), m_bits(out.m_bits), m_count(out.m_bitCount) {}
    ~BitSink() {
      m_out.m_bits = m_bits;
      m_out.m_bitCount = m_count;
    }
    BitSink(const BitSink &) = delete;
    BitSink &operator=(const BitSink &) = delete;

    // `count` bits, highest first; count is at most 32, and value holds no
    // bit above them.
    void WriteBits(int count, quint32 value) {
      m_bits = (m_bits << count) | value;
      m_count += count;
      if (m_count < 32) return;
      m_count -= 32;
      m_out.putWord32(quint32(m_bits >> m_count));
    }

   private:
    JpegWriter &m_out;
    quint64 m_bits;
    int m_count;
  };

  // The low `count` bits of value, highest first; count is at most 32.
  void WriteBits(int count, quint32 value) {
    BitSink(*this).WriteBits(count, value & (count == 32 ? 0xFFFFFFFFu : (1u << count) - 1));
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
  // Four whole bytes at once; only a word holding 0xFF needs stuffing.
  void putWord32(quint32 word) {
    if (m_pos + 8 > m_buffer.size()) grow(8);
    const quint32 inverted = ~word;
    if (((inverted - 0x01010101u) & ~inverted & 0x80808080u) == 0) {
      qToBigEndian(word, m_data + m_pos);
      m_pos += 4;
    } else {
      for (int shift = 24; shift >= 0; shift -= 8) putStuffed(quint8(word >> shift));
    }
  }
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
