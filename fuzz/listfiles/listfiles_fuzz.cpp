// The away, on-join and ignore files. What is read from a file survives
// being written back and read again unchanged.

#include "common/fuzzcheck.h"
#include "foundation/listfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

  const QList<AwayMessage> away = ListFiles::parseAway(bytes);
  const QList<AwayMessage> awayAgain = ListFiles::parseAway(ListFiles::build(ListFiles::awayItems(away)));
  FUZZ_CHECK(awayAgain == away, QStringLiteral("away: %1 then %2").arg(away.size()).arg(awayAgain.size()));

  QStringList perform;
  ListFiles::mergePerform(bytes, perform);
  QStringList performAgain;
  ListFiles::mergePerform(ListFiles::build(perform), performAgain);
  FUZZ_CHECK(performAgain == perform,
             perform.join(u'|') + QStringLiteral(" then ") + performAgain.join(u'|'));

  const QStringList ignore = ListFiles::parseIgnore(bytes);
  FUZZ_CHECK(ListFiles::parseIgnore(ListFiles::build(ignore)) == ignore, ignore.join(u'|'));
  return 0;
}
