// Full-HD screenshot encoding: our encoder (sampling and entropy coding
// apart and together) beside libjpeg-turbo in the same process on the same
// pixels with the same quantisation tables, sampling and optimised Huffman
// tables; and a screenshot from the grab to the file beside Qt's JPEG writer
// saving the same grab.
//
// The two "... vs ..." rows run both sides in every iteration, so that a
// busy machine slows both alike, and print the medians and their ratio:
// processor time of the thread that did the work, and wall time.
#include "directconnect/cimage.h"
#include "directconnect/cjpeg.h"
#include "directconnect/screenshotfile.h"
#include "directconnect/testpictures.h"
#include "directconnect/windows/imagebridge.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

// After <cstdio>: jpeglib.h needs FILE declared.
#include <jpeglib.h>

#include <malloc.h>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kQuality = 65;

const cImage &picture() {
  static const std::unique_ptr<cImage> image = testpictures::make(kWidth, kHeight, testpictures::screen);
  return *image;
}

// The picture as a screen grab hands it over: a pixmap of 32-bit pixels.
const QPixmap &grab() {
  static const QPixmap pixmap = QPixmap::fromImage(ToQImage(picture()).convertToFormat(QImage::Format_RGB32));
  return pixmap;
}

// Processor time and wall time of one piece of work on the calling thread.
struct Times {
  double cpu = 0, wall = 0;
};

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <class Work>
Times timed(Work &&work) {
  QElapsedTimer wall;
  const double cpu = threadCpuSeconds();
  wall.start();
  work();
  return {threadCpuSeconds() - cpu, double(wall.nsecsElapsed()) * 1e-9};
}

// Our quantisation tables in row order, for libjpeg-turbo.
using RowOrderTables = std::array<std::array<unsigned int, 64>, 2>;
const RowOrderTables &ourTables() {
  static const RowOrderTables tables = [] {
    RowOrderTables t{};
    cJpeg ours;
    ours.SetQuality(kQuality);
    for (int slot = 0; slot < 2; ++slot)
      for (int n = 0; n < 64; ++n) t[slot][n] = ours.QTable(slot).Q[jpeg::ZigZag(n % 8, n / 8)];
    return t;
  }();
  return tables;
}

// libjpeg-turbo on the picture's rows in place (bottom-up BGR), with our
// quantisation tables, 2x2/1x1/1x1 sampling and optimised Huffman tables.
QByteArray libjpegEncode(const cImage &image, bool floatDct) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(image.Width());
  cinfo.image_height = JDIMENSION(image.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  for (int slot = 0; slot < 2; ++slot)
    jpeg_add_quant_table(&cinfo, slot, ourTables()[slot].data(), 100, TRUE);
  cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 2;
  cinfo.optimize_coding = TRUE;
  cinfo.dct_method = floatDct ? JDCT_FLOAT : JDCT_ISLOW;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uchar *>(image.scanLine(int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  QByteArray file(reinterpret_cast<const char *>(buffer), qsizetype(size));
  std::free(buffer);
  return file;
}

// libjpeg-turbo picks its SIMD code once per thread, at the thread's first
// call, and JSIMD_FORCENONE=1 then makes it take the plain C code. So the
// scalar yardstick runs on a thread of its own while the main thread, and
// Qt's writer on it, keep the SIMD code.
template <class Work>
Times onScalarThread(Work &&work) {
  Times t;
  qputenv("JSIMD_FORCENONE", "1");
  std::thread thread([&] { t = timed(work); });
  thread.join();
  qunsetenv("JSIMD_FORCENONE");
  return t;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// Medians of both sides over the iterations, and their ratios.
struct SideBySide {
  std::vector<double> oursCpu, oursWall, yardstickCpu, yardstickWall;
  void add(const Times &ours, const Times &yardstick) {
    oursCpu.push_back(ours.cpu);
    oursWall.push_back(ours.wall);
    yardstickCpu.push_back(yardstick.cpu);
    yardstickWall.push_back(yardstick.wall);
  }
  void report(benchmark::State &state, const char *yardstick) const {
    state.counters["ours_ms"] = median(oursCpu) * 1e3;
    state.counters[std::string(yardstick) + "_ms"] = median(yardstickCpu) * 1e3;
    state.counters["ratio"] = median(oursCpu) / median(yardstickCpu);
    state.counters["ratio_wall"] = median(oursWall) / median(yardstickWall);
  }
};

void encodeWith(cJpeg &encoder, QByteArray &file) {
  encoder.SetQuality(kQuality);
  encoder.SampleHDC(picture().hDC(), kWidth, kHeight, 0, 0);
  encoder.Encode(file);
}

void BM_OurEncode(benchmark::State &state) {
  QByteArray file;
  for (auto _ : state) {
    cJpeg encoder;
    encodeWith(encoder, file);
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["bytes"] = double(file.size());
  state.counters["psnr_dB"] = testpictures::psnr(picture(), testpictures::djpeg(file));
  state.counters["Mpixel/s"] = benchmark::Counter(
      double(kWidth) * kHeight * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OurEncodeReused(benchmark::State &state) {
  cJpeg encoder;
  QByteArray file;
  for (auto _ : state) {
    encodeWith(encoder, file);
    benchmark::DoNotOptimize(file.data());
  }
}

void BM_OurSampling(benchmark::State &state) {
  const cImage &image = picture();
  cJpeg encoder;
  encoder.SetQuality(kQuality);
  for (auto _ : state) benchmark::DoNotOptimize(encoder.SampleHDC(image.hDC(), kWidth, kHeight, 0, 0));
}

void BM_OurEntropyCoding(benchmark::State &state) {
  cJpeg encoder;
  encoder.SetQuality(kQuality);
  encoder.SampleHDC(picture().hDC(), kWidth, kHeight, 0, 0);
  QByteArray file;
  for (auto _ : state) {
    encoder.Encode(file);
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["bytes"] = double(file.size());
}

// state.range(0): 1 scalar, 0 SIMD; state.range(1): 1 float DCT, 0 libjpeg's default integer DCT.
void BM_Libjpeg(benchmark::State &state) {
  const bool scalar = state.range(0), floatDct = state.range(1);
  QByteArray file;
  for (auto _ : state) {
    const auto work = [&] { file = libjpegEncode(picture(), floatDct); };
    state.SetIterationTime(scalar ? onScalarThread(work).cpu : timed(work).cpu);
  }
  state.counters["bytes"] = double(file.size());
  state.counters["psnr_dB"] = testpictures::psnr(picture(), testpictures::djpeg(file));
  state.SetLabel(std::string(scalar ? "scalar" : "SIMD") + (floatDct ? ", float DCT" : ", integer DCT") +
                 "; processor time");
}

// Our encode (one encoder, as the program keeps it) beside libjpeg-turbo's
// plain C code with the float DCT, the transform ours computes.
void BM_EncodeVsLibjpeg(benchmark::State &state) {
  cJpeg encoder;
  QByteArray ours, theirs;
  SideBySide sides;
  for (auto _ : state) {
    const Times o = timed([&] { encodeWith(encoder, ours); });
    const Times y = onScalarThread([&] { theirs = libjpegEncode(picture(), true); });
    sides.add(o, y);
  }
  sides.report(state, "libjpeg_scalar");
  state.SetLabel("medians of processor time (ratio) and wall time (ratio_wall)");
}

// A screenshot from the grab to its file as the capture window makes it,
// beside Qt's JPEG writer saving the same grab at the same quality.
void BM_CaptureVsQt(benchmark::State &state) {
  QTemporaryDir dir;
  const QString ours = dir.filePath("ours.jpg"), qt = dir.filePath("qt.jpg");
  SideBySide sides;
  for (auto _ : state) {
    bool written = false, saved = false;
    const Times o = timed([&] {
      cImage image;
      int bits = 0;
      CopyStdPicture(image, grab().toImage(), bits);
      // Until the file is on disk, its sync on the worker thread included.
      QEventLoop finished;
      WriteScreenshot(image, ours, &finished, [&](bool ok) {
        written = ok;
        finished.quit();
      });
      finished.exec();
    });
    const Times y = timed([&] { saved = grab().save(qt, "JPG", kQuality); });
    if (!written || !saved) {
      state.SkipWithError("a screenshot was not written");
      return;
    }
    QFile::remove(ours);
    QFile::remove(qt);
    sides.add(o, y);
  }
  sides.report(state, "qt");
  state.SetLabel("medians of processor time (ratio) and wall time (ratio_wall)");
}

BENCHMARK(BM_OurEncode)->Name("ours/encode, new encoder")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_OurEncodeReused)->Name("ours/encode, reused encoder")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_OurSampling)->Name("ours/sampling+dct+quant")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurEntropyCoding)->Name("ours/huffman+file")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libjpeg)
    ->Name("libjpeg-turbo")
    ->ArgNames({"scalar", "float"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_EncodeVsLibjpeg)
    ->Name("encode vs libjpeg-turbo scalar")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4);
BENCHMARK(BM_CaptureVsQt)->Name("capture+encode vs Qt's save")->Unit(benchmark::kMillisecond)->MinTime(4);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  // Large blocks come from the heap and stay there, as glibc arranges by
  // itself once a program has freed one (a program that has run a while):
  // otherwise libjpeg-turbo, which allocates its whole-picture buffers for
  // every picture, would be timed with fresh pages each time.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // The grab is a pixmap, which needs a GUI application; no display is used.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::printf(
      "Full-HD (1920x1080) screen-like picture, quality %d tables, 2x2/1x1/1x1 sampling; ours and "
      "libjpeg-turbo "
      "with optimised Huffman tables, Qt's writer as it saves by default.\n\n",
      kQuality);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
