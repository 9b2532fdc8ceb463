// A partner's 12-megapixel photo (4000 x 3000, progressive 4:4:4 at quality
// 92, as ImageMagick writes it) until the line can show it at 400 x 300:
// through the program's decoder process (started once, then reused), beside
// djpeg decoding the same file at an eighth of its size, and beside a bare
// QImageReader in this process asked for the shown size. The decoder's rows
// carry its cost: its processor time per picture, and its memory at rest
// and at its peak.
#include "privatemessages/windows/picturedecoder.h"
#include "support/ui/decoderprocess.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

#include <unistd.h>

namespace {

const QTemporaryDir &folder() {
  static const QTemporaryDir dir;
  return dir;
}

// The photo, made once by ImageMagick's convert.
const QString &photo() {
  static const QString path = [] {
    const QString out = folder().filePath(QStringLiteral("photo.jpg"));
    QProcess convert;
    convert.start(QStringLiteral("/usr/bin/convert"),
                  {QStringLiteral("-size"), QStringLiteral("4000x3000"), QStringLiteral("plasma:fractal"),
                   QStringLiteral("-sampling-factor"), QStringLiteral("1x1"), QStringLiteral("-interlace"),
                   QStringLiteral("Plane"), QStringLiteral("-quality"), QStringLiteral("92"), out});
    convert.waitForFinished(300000);
    return out;
  }();
  return path;
}

// A figure of `pid`'s status, in kB; 0 where it cannot be read.
double statusKb(pid_t pid, const char *field) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble();
  return 0;
}

// Processor time `pid` has taken, in milliseconds.
double cpuMs(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray line = stat.readAll();
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 12 ? (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / double(::sysconf(_SC_CLK_TCK))
                            : 0;
}

// One picture through the decoder process, the event loop turning until its
// line could show it.
QSize throughTheDecoder(const QString &path) {
  std::optional<PictureDecoder::Decoded> answer;
  PictureDecoder::shared().decode(path, picturewire::Format::Jpeg, nullptr,
                                  [&](const PictureDecoder::Decoded &d) { answer = d; });
  while (!answer) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return answer->picture.size();
}

void BM_ShownThroughTheDecoder(benchmark::State &state) {
  const QString path = photo();
  throughTheDecoder(path);  // the process started, as after the first picture
  const pid_t decoder = decoderPid();
  const double restKb = statusKb(decoder, "VmRSS:");
  const double cpuBefore = cpuMs(decoder);
  for (auto _ : state)
    if (throughTheDecoder(path) != QSize(400, 300)) state.SkipWithError("not shown");
  state.counters["decoder_cpu_ms"] = (cpuMs(decoder) - cpuBefore) / double(state.iterations());
  state.counters["decoder_rest_MB"] = restKb / 1024;
  state.counters["decoder_peak_MB"] = statusKb(decoder, "VmHWM:") / 1024;
}

void BM_Djpeg(benchmark::State &state) {
  const QString path = photo();
  for (auto _ : state) {
    QProcess djpeg;
    djpeg.start(QStringLiteral("/usr/bin/djpeg"),
                {QStringLiteral("-scale"), QStringLiteral("1/8"), QStringLiteral("-outfile"),
                 QStringLiteral("/dev/null"), path});
    if (!djpeg.waitForFinished(60000) || djpeg.exitCode() != 0) state.SkipWithError("djpeg failed");
  }
}

void BM_BareQImageReader(benchmark::State &state) {
  const QString path = photo();
  for (auto _ : state) {
    QImageReader reader(path, "jpeg");
    reader.setScaledSize(QSize(400, 300));
    reader.setQuality(49);
    if (reader.read().size() != QSize(400, 300)) state.SkipWithError("not read");
  }
}

}  // namespace

BENCHMARK(BM_ShownThroughTheDecoder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareQImageReader)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
