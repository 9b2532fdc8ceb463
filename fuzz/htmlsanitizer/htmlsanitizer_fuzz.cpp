// The HTML sanitiser on outside HTML, with the chat and the page policies.
// What comes out holds only what the policy allows, read by an audit of its
// own, and a second pass changes nothing.
//
// Input: one byte that picks the policy, then the HTML as UTF-8.

#include "common/fuzzcheck.h"
#include "foundation/htmlsanitizer.h"
#include "support/htmlaudit.h"

namespace {

HtmlRules rulesOf(const html::Policy &policy) {
  HtmlRules rules;
  rules.elements = policy.elements;
  rules.linkSchemes = policy.linkSchemes;
  rules.relativeLinks = policy.relativeLinks;
  // Pages may show pictures; the view loads none but the program's own.
  if (policy.elements.contains(QStringLiteral("img"))) {
    rules.pictureSources = {QStringLiteral("http:"), QStringLiteral("https:"), QStringLiteral("qrc:")};
    rules.relativePictures = true;
  }
  // Pages keep colours, text styles, alignment, sizes and faces.
  rules.styleProperties = {QStringLiteral("color"),           QStringLiteral("background-color"),
                           QStringLiteral("font-weight"),     QStringLiteral("font-style"),
                           QStringLiteral("text-decoration"), QStringLiteral("text-align"),
                           QStringLiteral("font-size"),       QStringLiteral("font-family")};
  return rules;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const html::Policy &policy = data[0] & 1 ? html::Policy::page() : html::Policy::chat();
  const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

  const QString once = html::Serialize(html::Sanitize(input, policy));
  const QStringList problems = HtmlProblems(once, rulesOf(policy));
  FUZZ_CHECK(problems.isEmpty(), problems.join(u'\n') + QStringLiteral("\nin: ") + once.left(400));
  const QString twice = html::Serialize(html::Sanitize(once, policy));
  FUZZ_CHECK(twice == once, once.left(400) + QStringLiteral("\nthen: ") + twice.left(400));

  // With break opportunities in long words, as the views get it.
  const QString shown = html::SanitizeHtml(input, policy);
  FUZZ_CHECK(HtmlProblems(shown, rulesOf(policy)).isEmpty(), shown.left(400));

  html::DecodeAttribute(input);
  return 0;
}
