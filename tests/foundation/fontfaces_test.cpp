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

  void install() {
    fontfaces::SetMachineFamilies([this] {
      ++asked;
      return families;
    });
  }
};

}  // namespace

TEST(FontFaces, KeepsTheCommonFacesAndTheMachinesOwnAndDropsTheRest) {
  Machine machine{{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans [GOOG]")}};
  machine.install();
  const struct {
    const char *name;
    QString in, out;
  } cases[] = {
      {"a common face", "<font face='Arial'>t</font>", "<font face='Arial'>t</font>"},
      {"a generic family", "<font face='sans-serif'>t</font>", "<font face='sans-serif'>t</font>"},
      {"the machine's, any letter case", "<font face='dejavu sans'>t</font>",
       "<font face='dejavu sans'>t</font>"},
      {"the machine's, without its foundry", "<font face='Noto Sans'>t</font>",
       "<font face='Noto Sans'>t</font>"},
      {"a made-up face", "<font face='F7q0'>t</font>", "<font>t</font>"},
      {"a made-up face beside a colour", "<font color='red' face='F7q1'>t</font>",
       "<font color='red'>t</font>"},
      {"a list keeps what it may", "<font face='F7q2, Verdana,DejaVu Sans , x'>t</font>",
       "<font face='Verdana, DejaVu Sans'>t</font>"},
      {"a name twice once", "<font face='Arial, arial'>t</font>", "<font face='Arial'>t</font>"},
  };
  for (const auto &c : cases) EXPECT_EQ(chat(c.in), c.out) << c.name;
  EXPECT_EQ(machine.asked, 1) << "the machine is asked once";
}

// Of the machine's families only the first few a run meets are kept: each
// one is a place in the font cache.
TEST(FontFaces, KeepsABoundedNumberOfTheMachinesFaces) {
  Machine machine;
  for (int i = 0; i <= fontfaces::kMostMachineFaces; ++i)
    machine.families.append(QStringLiteral("Face %1").arg(i));
  machine.install();
  for (int i = 0; i < fontfaces::kMostMachineFaces; ++i)
    EXPECT_EQ(fontfaces::Kept(QStringLiteral("Face %1").arg(i)), QStringLiteral("Face %1").arg(i));
  const QString last = QStringLiteral("Face %1").arg(fontfaces::kMostMachineFaces);
  EXPECT_EQ(fontfaces::Kept(last), QString()) << "one past the bound";
  EXPECT_EQ(fontfaces::Kept(QStringLiteral("face 0")), QStringLiteral("face 0")) << "one kept before";
  EXPECT_EQ(fontfaces::Kept(QStringLiteral("Times")), QStringLiteral("Times")) << "a common one";
}

// Without an answer from the windows layer (a core program), the common
// faces are the only ones kept.
TEST(FontFaces, WithoutTheMachinesAnswerKeepsTheCommonFaces) {
  fontfaces::SetMachineFamilies({});
  EXPECT_EQ(fontfaces::Kept(QStringLiteral("Courier New, DejaVu Sans")), QStringLiteral("Courier New"));
}
