// The picture probe on the first bytes of a received file: it reads nothing
// outside them, a size or a decoder's memory is never negative, and it finds
// the same twice.

#include "common/fuzzcheck.h"
#include "directconnect/imageprobe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const ImageInfo info = probeImage(bytes);
  FUZZ_CHECK(info.width >= 0 && info.height >= 0, QStringLiteral("%1 x %2").arg(info.width).arg(info.height));
  const std::optional<qint64> whole = jpegWholeBufferBytes(readJpegLayout(bytes));
  FUZZ_CHECK(!whole || *whole >= 0, QStringLiteral("whole buffer %1").arg(*whole));
  // A copy that owns its bytes, so a read past the end shows.
  const QByteArray copy = bytes.toByteArray();
  FUZZ_CHECK(probeImage(copy) == info, QStringLiteral("not the same twice"));
  FUZZ_CHECK(jpegWholeBufferBytes(readJpegLayout(copy)) == whole,
             QStringLiteral("whole buffer not the same twice"));
  return 0;
}
