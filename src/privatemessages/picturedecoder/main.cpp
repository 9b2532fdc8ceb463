// tavemo-picturedecoder: decodes the pictures the program shows in a
// conversation, one request at a time (see picturewire.h), in a process the
// program can kill. A partner's file may crash a decoder or make it take
// any memory or time; here the system bounds both, and a crash costs only
// the picture it was decoding.
#include "foundation/utilities.h"
#include "privatemessages/windows/picturewire.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Sanitized, an allocation past the memory bound fails as it does otherwise
// rather than ending the decoder, and freed blocks held for checking do not
// take the decode's room.
extern "C" const char *__asan_default_options() {
  return "allocator_may_return_null=1:quarantine_size_mb=8";
}
#endif

namespace {

using picturewire::Format;
using picturewire::Outcome;

// Address space a decode may take beyond what the decoder holds at rest:
// room for a progressive 24-megapixel 4:4:4 photo, whose coefficients
// libjpeg holds whole (144 MB).
constexpr qint64 kDecodeRoom = 192 * 1024 * 1024;
// Processor time a decode may take.
constexpr rlim_t kDecodeSeconds = 4;

bool readAll(int fd, void *to, size_t length) {
  auto *at = static_cast<char *>(to);
  while (length > 0) {
    const ssize_t n = ::read(fd, at, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    length -= size_t(n);
  }
  return true;
}

bool writeAll(int fd, const void *from, size_t length) {
  const auto *at = static_cast<const char *>(from);
  while (length > 0) {
    const ssize_t n = ::write(fd, at, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    length -= size_t(n);
  }
  return true;
}

void answerHead(Outcome outcome, std::uint32_t width = 0, std::uint32_t height = 0) {
  const std::uint32_t head[] = {std::uint32_t(outcome), width, height};
  writeAll(STDOUT_FILENO, head, sizeof head);
}

// The processor-time bound reached: the decode is given up as too slow.
void onCpuLimit(int) {
  const std::uint32_t head[] = {std::uint32_t(Outcome::TooSlow), 0, 0};
  [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, head, sizeof head);
  ::_exit(0);
}

void setCpuBound(rlim_t seconds) {
  rlimit limit{};
  ::getrlimit(RLIMIT_CPU, &limit);
  if (seconds == RLIM_INFINITY) {
    limit.rlim_cur = limit.rlim_max;
  } else {
    rusage used{};
    ::getrusage(RUSAGE_SELF, &used);
    const double spent = double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                         (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    limit.rlim_cur = std::min<rlim_t>(rlim_t(std::ceil(spent)) + seconds, limit.rlim_max);
  }
  ::setrlimit(RLIMIT_CPU, &limit);
}

qint64 addressSpace() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  return statm.readAll().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

// Loads the readers of every format, so that their libraries are counted
// in the decoder at rest and not in a decode's room.
void loadReaders() {
  QImage one(1, 1, QImage::Format_RGB32);
  one.fill(Qt::white);
  for (const char *format : {"jpeg", "png", "bmp"}) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QImageWriter(&buffer, format).write(one);
    buffer.seek(0);
    QImageReader(&buffer, format).read();
  }
  static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                            "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";
  QByteArray bytes(gif, sizeof gif - 1);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader(&buffer, "gif").read();
}

void decode(const QString &path, Format format) {
  qint64 size = 0;
  const int fd = OpenRegularFile(path, kMaxPictureBytes, &size);
  if (fd < 0) {
    const QFileInfo info(path);
    return answerHead(info.isFile() && info.size() > kMaxPictureBytes ? Outcome::TooLarge : Outcome::NoPicture);
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return answerHead(Outcome::NoPicture);
  }
  // Only the format the name says, never one guessed from the content.
  QImageReader reader(&file, picturewire::qtFormat(format));
  reader.setAutoDetectImageFormat(false);
  const QSize own = reader.size();
  if (!own.isValid()) return answerHead(Outcome::NoPicture);
  const qint64 pixels = qint64(own.width()) * own.height();
  if (pixels > picturewire::kMaxPicturePixels) return answerHead(Outcome::TooLarge);
  const QSize shown = picturewire::shownSize(own);
  // Qt scales a picture of 16 bits a sample as a copy of the whole at 8
  // bytes a pixel: such a picture is read whole, converted in place to 4
  // bytes a pixel and then scaled.
  const int bytesPerPixel = std::max(4, QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel() / 8);
  const bool deep = bytesPerPixel > 4;
  if (shown != own && !deep) reader.setScaledSize(shown);
  // Below Qt's high quality a JPEG is decoded straight at an eighth, a
  // quarter or a half of its size, never whole.
  if (format == Format::Jpeg) reader.setQuality(49);
  setCpuBound(kDecodeSeconds);
  QImage picture = reader.read();
  if (!picture.isNull()) picture.convertTo(QImage::Format_ARGB32_Premultiplied);
  if (!picture.isNull() && picture.size() != shown)
    picture = picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  setCpuBound(RLIM_INFINITY);
  // A reader gives no cause: a picture whose whole decode is large most
  // likely failed for the memory bound.
  if (picture.isNull() || picture.size() != shown)
    return answerHead(pixels * bytesPerPixel > 64 * 1024 * 1024 ? Outcome::TooLarge : Outcome::NoPicture);
  answerHead(Outcome::Shown, std::uint32_t(shown.width()), std::uint32_t(shown.height()));
  for (int y = 0; y < picture.height(); ++y)
    if (!writeAll(STDOUT_FILENO, picture.constScanLine(y), size_t(picture.width()) * 4)) ::_exit(1);
}

}  // namespace

int main(int argc, char **argv) {
  // Gone with the program, whatever ends it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() == 1) return 1;
  ::signal(SIGPIPE, SIG_DFL);
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  QCoreApplication app(argc, argv);
  // A partner's file makes the readers warn at will: nobody reads that.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
  // The system bounds the memory, not Qt's own count.
  QImageReader::setAllocationLimit(0);
  loadReaders();
  // Qt scales and converts a large picture in pieces on its pool's threads
  // and waits for them: a thread that cannot start under the memory bound
  // would leave the decode waiting for ever. The pool's one thread is
  // started now, counted at rest, and kept.
  QThreadPool *pool = QThreadPool::globalInstance();
  pool->setMaxThreadCount(1);
  pool->setExpiryTimeout(-1);
  QSemaphore started;
  pool->start([&started] { started.release(); });
  started.acquire();
  const qint64 room = addressSpace() + kDecodeRoom;
  const rlimit memory{rlim_t(room), rlim_t(room)};
  ::setrlimit(RLIMIT_AS, &memory);
  struct sigaction action {};
  action.sa_handler = onCpuLimit;
  ::sigaction(SIGXCPU, &action, nullptr);

  for (;;) {
    std::uint32_t head[2];
    if (!readAll(STDIN_FILENO, head, sizeof head)) return 0;
    const auto format = Format(head[0]);
    if (head[1] > picturewire::kMaxPathBytes || format < Format::Jpeg || format > Format::Bmp) return 1;
    QByteArray path(qsizetype(head[1]), Qt::Uninitialized);
    if (!readAll(STDIN_FILENO, path.data(), size_t(path.size()))) return 0;
    decode(QFile::decodeName(path), format);
  }
}
