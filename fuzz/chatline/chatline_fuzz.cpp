// The chat-line builders on a member's nick and text: the line holds the
// builders' own markup and what the chat sanitiser lets through, never a
// link id of the client's own, a picture other than a smiley, or a script.
//
// Input: one byte of settings, then nick and text as UTF-8, split at the
// first byte 0.

#include "common/fuzzcheck.h"
#include "foundation/smileyfiles.h"
#include "rooms/chatline.h"
#include "support/htmlaudit.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

HtmlRules lineRules() {
  HtmlRules rules;
  const QStringList font = {QStringLiteral("color"), QStringLiteral("size"), QStringLiteral("face")};
  rules.elements = {{QStringLiteral("p"), {QStringLiteral("style")}},
                    {QStringLiteral("font"), font},
                    {QStringLiteral("b"), {}},
                    {QStringLiteral("i"), {}},
                    {QStringLiteral("u"), {}},
                    {QStringLiteral("br"), {}},
                    {QStringLiteral("a"), {QStringLiteral("href"), QStringLiteral("target")}},
                    {QStringLiteral("img"), {QStringLiteral("src"), QStringLiteral("border")}}};
  rules.linkSchemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                       QStringLiteral("mailto"), QStringLiteral("tav")};
  // Smileys only: the program's own pictures.
  const QString smiley = SmileyAddress(Smileys::kFirstId);
  rules.pictureSources = {smiley.left(smiley.lastIndexOf(u'/') + 1)};
  return rules;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  static QTemporaryDir home;
  qputenv("TAVEMO_HOME", home.path().toUtf8());
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  static const HtmlRules rules = lineRules();
  const uint8_t bits = data[0];
  const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
  const qsizetype nul = rest.indexOf('\0');
  const QString nick = QString::fromUtf8(nul < 0 ? QByteArray() : rest.left(nul));
  const QString text = QString::fromUtf8(nul < 0 ? rest : rest.mid(nul + 1));

  const ChatLineSettings settings{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8)};
  ChatLineStyle style;
  style.nickColour = (bits & 16) ? 0xFFFFFFFFLL : 0x123456;
  style.bold = bits & 32;
  style.fontSize = (bits >> 6) + 1;
  const QTime now(23, 59, 59);
  const ChatText body(text);
  for (const QString &line :
       {RoomLine(nick, body, style, settings, now), PMLine(nick, body, style, settings, now),
        GameLine(nick, body, style, settings)}) {
    const QStringList problems = HtmlProblems(line, rules);
    FUZZ_CHECK(problems.isEmpty(), problems.join(u'\n') + QStringLiteral("\nin: ") + line.left(400));
  }
  // The nick is text, whatever it holds.
  const QString nickPart = NickPart(nick, style, settings);
  FUZZ_CHECK(!nickPart.contains(QLatin1String("<a")) && !nickPart.contains(QLatin1String("<img")), nickPart);
  return 0;
}
