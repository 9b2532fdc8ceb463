/*
 * Checks which font faces survive sanitising: the common ones and those the machine reports, each
 * written in its known spelling. The tests install a list of machine families through
 * SetMachineFamilies, then look at the sanitised HTML or at fontfaces::Kept directly. That source
 * is shared by the whole program, so each test sets its own before looking up a face.
 */
#include "foundation/fontfaces.h"

#include "foundation/htmlsanitizer.h"

#include <gtest/gtest.h>

namespace {

QString chat(const QString &in) {
  return html::SanitizeHtml(in, html::Policy::chat());
}

// A machine whose families are these; how often it was asked.
struct Machine {
  QStringList families;
  int asked = 0;

  // The function handed over captures this, so the Machine has to stay alive while faces are
  // looked up. Each call counts in asked.
  void install() {
    fontfaces::SetMachineFamilies([this] {
      ++asked;
      return families;
    });
  }
};

}  // namespace

TEST(FontFaces, KeepsTheCommonFacesAndTheMachinesOwnAndDropsTheRest) {
  // The second name carries a foundry in brackets, which is left out both when matching and in the
  // face written.
  Machine machine{{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans [GOOG]")}};
  machine.install();
  const struct {
    const char *name;
    QString in, out;
  } cases[] = {
      {"a common face", "<font face='Arial'>t</font>", "<font face='Arial'>t</font>"},
      {"a generic family", "<font face='sans-serif'>t</font>", "<font face='sans-serif'>t</font>"},
      {"the machine's, in its own spelling", "<font face='dEjAvU sAnS'>t</font>",
       "<font face='DejaVu Sans'>t</font>"},
      {"the machine's, without its foundry", "<font face='noto SANS'>t</font>",
       "<font face='Noto Sans'>t</font>"},
      {"a common face, in its own spelling", "<font face=' aRiAl '>t</font>", "<font face='Arial'>t</font>"},
      {"a generic family, in its own spelling", "<font face='SANS-SERIF'>t</font>",
       "<font face='sans-serif'>t</font>"},
      {"a made-up face", "<font face='F7q0'>t</font>", "<font>t</font>"},
      {"a made-up face beside a colour", "<font color='red' face='F7q1'>t</font>",
       "<font color='red'>t</font>"},
      {"a list shows the first the machine has", "<font face='F7q2, Verdana,dejavu sans , x'>t</font>",
       "<font face='DejaVu Sans'>t</font>"},
      {"the same list in another order", "<font face='DEJAVU SANS, x, verdana'>t</font>",
       "<font face='DejaVu Sans'>t</font>"},
      {"of the machine's, the first", "<font face='Noto Sans, DejaVu Sans'>t</font>",
       "<font face='Noto Sans'>t</font>"},
      {"without the machine's, the first common one", "<font face='F7q3, verdana, Arial'>t</font>",
       "<font face='Verdana'>t</font>"},
      {"a name twice once", "<font face='Arial, arial'>t</font>", "<font face='Arial'>t</font>"},
  };
  // A list comes out as a single face, and a machine's family beats a common one even when it
  // stands later: "F7q2, Verdana,dejavu sans , x" skips the unknown F7q2, passes over Verdana and
  // gives DejaVu Sans. Only without a machine's family does the first common face win, as in
  // "F7q3, verdana, Arial", which gives Verdana.
  for (const auto &c : cases) EXPECT_EQ(chat(c.in).toStdString(), c.out.toStdString()) << c.name;
  // A profile's page the same.
  EXPECT_EQ(
      html::SanitizeHtml(QStringLiteral("<font face='vErDaNa, dejavu SANS'>t</font>"), html::Policy::page())
          .toStdString(),
      "<font face='DejaVu Sans'>t</font>");
  // All the lookups above, for chat and for page, share one answer; asking again for each face
  // would raise the count.
  EXPECT_EQ(machine.asked, 1) << "the machine is asked once";
}

// Of the machine's families only the first few a run meets are kept: each
// one is a place in the font cache.
TEST(FontFaces, KeepsABoundedNumberOfTheMachinesFaces) {
  Machine machine;
  // The <= makes one family more than the bound, from Face 0 up to Face kMostMachineFaces, so the
  // last finds no place left.
  for (int i = 0; i <= fontfaces::kMostMachineFaces; ++i)
    machine.families.append(QStringLiteral("Face %1").arg(i));
  machine.install();
  // Looking a face up is what takes a place, so this loop uses up every one of them.
  for (int i = 0; i < fontfaces::kMostMachineFaces; ++i)
    EXPECT_EQ(fontfaces::Kept(QStringLiteral("Face %1").arg(i)), QStringLiteral("Face %1").arg(i));
  const QString last = QStringLiteral("Face %1").arg(fontfaces::kMostMachineFaces);
  EXPECT_EQ(fontfaces::Kept(last), QString()) << "one past the bound";
  EXPECT_EQ(fontfaces::Kept(QStringLiteral("face 0")), QStringLiteral("Face 0")) << "one kept before";
  EXPECT_EQ(fontfaces::Kept(QStringLiteral("Times")), QStringLiteral("Times")) << "a common one";
  EXPECT_EQ(fontfaces::Kept(last + QStringLiteral(", Face 1")), QStringLiteral("Face 1"))
      << "past the bound, as if the machine lacked it";
}

// Without an answer from the windows layer (a core program), the common
// faces are the only ones kept.
TEST(FontFaces, WithoutTheMachinesAnswerKeepsTheCommonFaces) {
  // An empty function takes away whatever source was set before. DejaVu Sans then counts as
  // unknown, where otherwise it would win over Courier New.
  fontfaces::SetMachineFamilies({});
  EXPECT_EQ(fontfaces::Kept(QStringLiteral("Courier New, DejaVu Sans")), QStringLiteral("Courier New"));
}
