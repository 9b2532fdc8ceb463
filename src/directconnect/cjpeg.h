#pragma once

#include "directconnect/jpegerror.h"
#include "directconnect/jpeghuffman.h"
#include "directconnect/jpegtables.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class cImage;
class JpegWriter;
class WholeFile;

// One colour component of the frame and its plane of quantised coefficients:
// blocks in raster order of the component's own block grid, 64 entries
// each in zig-zag order.
struct JpegComponent {
  int Id = 0;
  int H = 1;
  int V = 1;
  int Tq = 0;
  int blocksWide = 0;
  int blocksHigh = 0;
  std::vector<qint16> Coefficients;
};

// SaveFile's answer: 0 written, 1 no name given, 2 the file exists already;
// or an error of the encoding or of the file system.
struct JpegSaveResult {
  int code = 0;
  JpegStatus error;
};

// Baseline JPEG encoder (sequential DCT, Huffman tables made for each
// picture, 8-bit samples) writing JFIF 1.01 files. Configure it, sample a
// picture once, then save it.
class cJpeg {
 public:
  cJpeg();

  int Quality() const { return m_qualityValue; }
  // 1..100 replaces both quantisation tables; any other value is ignored.
  JpegStatus SetQuality(int quality);
  // Factors 1..4 for Y, Cb and Cr; chroma factors all 0 make a grey frame.
  // Empties the planes.
  JpegStatus SetSamplingFrequencies(int h1, int v1, int h2, int v2, int h3, int v3);
  // Fills every plane from that rectangle of the source: 0 done, 1 nothing
  // could be sampled (no source, an empty or oversized rectangle).
  int SampleHDC(const cImage *source, int width, int height, int left, int top);
  const QString &Comment() const { return m_commentText; }
  JpegStatus SetComment(const QString &text);

  // Writes the sampled picture to a new file (never over an existing one).
  JpegSaveResult SaveFile(const QString &fileName);
  // SaveFile but for its last step: on success `file` holds the written
  // bytes in its temporary file, for the caller to commit.
  JpegSaveResult WriteFile(const QString &fileName, std::unique_ptr<WholeFile> &file);
  // The bytes SaveFile writes.
  JpegStatus Encode(QByteArray &file);

  // Groups of consecutive components coded as one scan each, no group over
  // ten blocks per MCU unless a single component needs more.
  static std::vector<std::vector<int>> ScanGroups(const std::vector<JpegComponent> &components);

  int FrameWidth() const { return m_frameWidth; }
  int FrameHeight() const { return m_frameHeight; }
  int ComponentCount() const { return int(m_components.size()); }
  int HMax() const { return m_hMax; }
  int VMax() const { return m_vMax; }
  const std::vector<JpegComponent> &Components() const { return m_components; }
  const jpeg::QuantTable &QTable(int slot) const { return m_qTables[slot]; }
  const jpeg::HuffmanTable &DCTable(int slot) const { return m_dcTables[slot]; }
  const jpeg::HuffmanTable &ACTable(int slot) const { return m_acTables[slot]; }

 private:
  void sampleComponent(JpegComponent &c, const double *toR, const double *toG, const double *toB,
                       const uchar *pixels, qsizetype stride, int xs, int ys);

  // The symbols of every scan in coding order into m_symbols, the end of
  // each scan's, and their counts per table; the number of blocks, or -1
  // when there is no memory for them.
  qint64 RecordScans(const std::vector<std::vector<int>> &groups, std::vector<const quint32 *> &scanEnds,
                     std::array<jpeg::SymbolCounts, 8> &counts);
  // Consumes the counts.
  qint64 OptimizeHuffmanTables(std::array<jpeg::SymbolCounts, 8> &counts, JpegStatus &error);
  void WriteScans(JpegWriter &out, const std::vector<std::vector<int>> &groups,
                  const std::vector<const quint32 *> &scanEnds);
  void WriteSOS(JpegWriter &out, const std::vector<int> &group);
  void WriteAPP0(JpegWriter &out);
  void WriteCOM(JpegWriter &out, const QByteArray &text);
  JpegStatus WriteDQT(JpegWriter &out, int slot);
  void WriteSOF(JpegWriter &out, quint8 marker);
  void WriteDHT(JpegWriter &out, int slot, bool ac);
  int mcusAcross() const;
  int mcusDown() const;

  std::array<jpeg::QuantTable, 4> m_qTables;
  std::array<jpeg::HuffmanTable, 4> m_dcTables;
  std::array<jpeg::HuffmanTable, 4> m_acTables;
  std::vector<JpegComponent> m_components;
  std::vector<uchar> m_work;  // the picture scaled for subsampled components
  // Kept from one picture to the next, and never cleared: written before read.
  std::unique_ptr<quint32[]> m_symbols;
  size_t m_symbolRoom = 0;
  int m_precision = 8;
  int m_frameWidth = 0;
  int m_frameHeight = 0;
  int m_hMax = 1;
  int m_vMax = 1;
  int m_qualityValue = 75;
  QString m_commentText;
};
