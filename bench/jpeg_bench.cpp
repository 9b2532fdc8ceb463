// Full-HD screenshot encoding: our encoder (sampling and entropy coding
// apart and together) beside libjpeg-turbo's cjpeg on the same pixels with
// the same quantisation tables, sampling and optimised Huffman tables.
//
// cjpeg runs as a process reading a PPM file; what is reported for it is the
// wall time of one full-HD run minus the mean wall time of a run on an 8x8
// picture with the same options (start-up, library loading, argument and
// table parsing), so roughly its encoding work alone. Its SIMD code is
// switched off with JSIMD_FORCENONE=1 for the scalar rows.
#include "directconnect/cimage.h"
#include "directconnect/cjpeg.h"
#include "directconnect/testpictures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kQuality = 65;

const cImage &picture() {
  static const std::unique_ptr<cImage> image = testpictures::make(kWidth, kHeight, testpictures::screen);
  return *image;
}

void BM_OurEncode(benchmark::State &state) {
  const cImage &image = picture();
  QByteArray file;
  for (auto _ : state) {
    cJpeg encoder;
    encoder.SetQuality(kQuality);
    encoder.SampleHDC(image.hDC(), kWidth, kHeight, 0, 0);
    encoder.Encode(file);
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["bytes"] = double(file.size());
  state.counters["psnr_dB"] = testpictures::psnr(image, testpictures::djpeg(file));
  state.counters["Mpixel/s"] = benchmark::Counter(
      double(kWidth) * kHeight * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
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

// Input files for cjpeg: the picture and a tiny one as PPM, and our tables.
struct CjpegInputs {
  QTemporaryDir dir;
  QString full, tiny, tables;
  bool ok = false;

  CjpegInputs() {
    const cImage &image = picture();
    QByteArray ppm = "P6\n1920 1080\n255\n";
    ppm.reserve(ppm.size() + kWidth * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const quint32 c = image.pixelColor(x, y);
        ppm.append(char(c >> 16)).append(char(c >> 8)).append(char(c));
      }
    full = dir.filePath("full.ppm");
    tiny = dir.filePath("tiny.ppm");
    tables = dir.filePath("tables.txt");
    cJpeg encoder;
    encoder.SetQuality(kQuality);
    QByteArray text;
    for (int slot = 0; slot < 2; ++slot)  // cjpeg reads tables in row order
      for (int n = 0; n < 64; ++n)
        text += QByteArray::number(encoder.QTable(slot).Q[jpeg::ZigZag(n % 8, n / 8)]) +
                (n % 8 == 7 ? "\n" : " ");
    ok = write(full, ppm) && write(tiny, "P6\n8 8\n255\n" + QByteArray(192, '\x80')) && write(tables, text);
  }
  static bool write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  }
};

CjpegInputs &inputs() {
  static CjpegInputs in;
  return in;
}

// One cjpeg run: its wall time in seconds and the bytes it wrote.
double runCjpeg(const QString &input, bool scalar, bool floatDct, QByteArray *output) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (scalar) env.insert("JSIMD_FORCENONE", "1");
  p.setProcessEnvironment(env);
  p.setStandardInputFile(input);
  QStringList args = {"-qtables", inputs().tables, "-qslots", "0,1", "-sample", "2x2,1x1,1x1", "-optimize"};
  if (floatDct)
    args << "-dct"
         << "float";
  QElapsedTimer timer;
  timer.start();
  p.start("cjpeg", args);
  p.waitForFinished(60000);
  const double seconds = double(timer.nsecsElapsed()) * 1e-9;
  const QByteArray out = p.readAllStandardOutput();
  if (output) *output = out;
  return out.isEmpty() ? -1 : seconds;
}

// state.range(0): 1 scalar, 0 SIMD; state.range(1): 1 float DCT, 0 libjpeg's default integer DCT.
void BM_Cjpeg(benchmark::State &state) {
  const bool scalar = state.range(0), floatDct = state.range(1);
  if (QStandardPaths::findExecutable("cjpeg").isEmpty() || !inputs().ok) {
    state.SkipWithError("cjpeg not found (package libjpeg-turbo-progs)");
    return;
  }
  double startup = 0;
  constexpr int kStartups = 20;
  for (int i = 0; i < kStartups; ++i) startup += runCjpeg(inputs().tiny, scalar, floatDct, nullptr);
  startup /= kStartups;
  QByteArray file;
  double process = 0;
  for (auto _ : state) {
    const double seconds = runCjpeg(inputs().full, scalar, floatDct, &file);
    if (seconds < 0) {
      state.SkipWithError("cjpeg failed");
      return;
    }
    process += seconds;
    state.SetIterationTime(std::max(seconds - startup, 1e-9));
  }
  state.counters["bytes"] = double(file.size());
  state.counters["psnr_dB"] = testpictures::psnr(picture(), testpictures::djpeg(file));
  state.counters["process_ms"] = process / double(state.iterations()) * 1e3;
  state.counters["startup_ms"] = startup * 1e3;
  state.SetLabel(std::string(scalar ? "scalar" : "SIMD") + (floatDct ? ", float DCT" : ", integer DCT") +
                 "; time = process - start-up");
}

BENCHMARK(BM_OurEncode)->Name("ours/encode")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_OurSampling)->Name("ours/sampling+dct+quant")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurEntropyCoding)->Name("ours/huffman+file")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cjpeg)
    ->Name("cjpeg")
    ->ArgNames({"scalar", "float"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  std::printf(
      "Full-HD (1920x1080) screen-like picture, quality %d tables, 2x2/1x1/1x1 sampling, optimised Huffman.\n"
      "cjpeg rows: wall time of a cjpeg process minus its start-up (a run on an 8x8 picture).\n\n",
      kQuality);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
