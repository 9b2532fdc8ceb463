// The table list's rows, the creation checks, the invitation drop rules and
// the table chat's bubble and input rules.

#include "connection/inpoker.h"
#include "poker/invitationrules.h"
#include "poker/tablechatrules.h"
#include "poker/tablecreation.h"
#include "poker/tablelistrow.h"

#include <gtest/gtest.h>

using poker::InvitationVerdict;
using poker::TableIcon;

namespace {

// Parses a table list payload and turns the parsed rows into list entries. A payload whose parse
// gives no value yields an empty list, and a failure reported beside a value is dropped, so tests
// that care about failures call the parser directly.
QList<poker::TableListEntry> entriesOf(const QByteArray &payload) {
  const auto parsed = in::TableListing::parse(payload);
  QList<poker::TableListEntry> out;
  if (parsed.value)
    for (const auto &row : parsed.value->rows) out.append(poker::TableListEntry::from(row));
  return out;
}

}  // namespace

// The sort key begins with 3 for a protected table, 2 for a full one and 1 for an open one. For
// open tables the last two digits are the free seats out of eight: 5 players give 8 - 5 = 3 and so
// "103", and 6.5 is cut to 6 and gives "102". A blank description is replaced, while " y " keeps
// its blanks, and the flag is read in any letter case.
TEST(TableListRows, EachRowShowsItsCountPictureDescriptionAndKey) {
  const struct {
    const char *players, *name, *description, *flag;
    const char *shown;
    TableIcon icon;
    const char *shownDescription;
    const char *key;
  } cases[] = {
      {"5", "Den", "Quiet", "True", "5/8", TableIcon::Protected, "Quiet", "300"},
      {"8", "Full", "", "False", "8/8", TableIcon::Full, "No Description", "200"},
      {"0", "Empty", "   ", "False", "0/8", TableIcon::Open, "No Description", "108"},
      {"7", "Seven", "x", "false", "7/8", TableIcon::Open, "x", "101"},
      {"5", "Five", " y ", "False", "5/8", TableIcon::Open, " y ", "103"},
      // Protected wins even over a full table.
      {"8", "Locked", "z", "true", "8/8", TableIcon::Protected, "z", "300"},
      // Only the integer part of the count counts.
      {"6.5", "Half", "z", "False", "6.5/8", TableIcon::Open, "z", "102"},
      {"9", "Over", "z", "False", "9/8", TableIcon::Full, "z", "200"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Fields are parted by \x01. Starting from a QByteArray makes each + append bytes, and no \x02
    // follows, so a last row without its terminator has to parse too.
    const QByteArray row = QByteArray(c.players) + '\x01' + c.name + '\x01' + c.description + '\x01' + c.flag;
    const auto entries = entriesOf(row);
    // An assertion, because the lines below index the first entry.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].players, QLatin1String(c.shown));
    EXPECT_EQ(entries[0].icon, c.icon);
    EXPECT_EQ(entries[0].name, QLatin1String(c.name));
    EXPECT_EQ(entries[0].description, QLatin1String(c.shownDescription));
    EXPECT_EQ(entries[0].sortKey, QLatin1String(c.key));
  }
}

TEST(TableListRows, EmptyRowsAreSkippedAndABadRowEndsTheList) {
  EXPECT_TRUE(entriesOf("").isEmpty());
  // The doubled \x02 makes an empty row between the two tables. The literals are broken after \x01
  // because a hex escape takes in the hex digits that follow it, and the F and a of "False" are
  // such digits.
  const auto two = entriesOf(
      "1\x01One\x01\x01"
      "False\x02\x02"
      "2\x01Two\x01\x01"
      "False\x02");
  ASSERT_EQ(two.size(), 2);
  EXPECT_EQ(two[0].name, "One");
  EXPECT_EQ(two[1].name, "Two");
  // A flag that is no truth value: the rows before it stand, the message fails.
  const auto bad = in::TableListing::parse(
      "1\x01One\x01\x01"
      "False\x02"
      "2\x01Two\x01\x01maybe\x02"
      "3\x01Three\x01\x01"
      "False");
  // Value and failure are both set here: the parser keeps what it read before the bad flag. Row
  // three is well formed but comes after the bad one, so the count stays at one.
  ASSERT_TRUE(bad.value);
  EXPECT_TRUE(bad.failure);
  EXPECT_EQ(bad.value->rows.size(), 1);
  // The flag field keeps any further separator, and then is no truth value.
  EXPECT_TRUE(in::TableListing::parse("1\x01N\x01"
                                      "D\x01True\x01"
                                      "extra")
                  .failure);
}

// The order is password, separator, length. "a:bcdefgh" without its password is refused for the
// password despite the colon, and "x;" for the separator although it is also too short. Six
// characters are the least accepted: "Fives" has five and fails.
TEST(TableCreation, ChecksRunInOrderAndTheFirstRefusalWins) {
  const QString password = QStringLiteral("Please Enter a Password or Deselect Password Option!");
  const QString separator = QStringLiteral("Table Name Can't Contain {:} or (;) Charecters!");
  const QString tooShort = QStringLiteral("Table Name must be greater then 5 Charecters!");
  const struct {
    const char *name;
    bool isPass;
    const char *password;
    QString refusal;  // empty: accepted
  } cases[] = {
      {"Ann's Table", false, "", {}},
      {"Sixsix", false, "", {}},
      {"Fives", false, "", tooShort},
      {"a:b;cdefg", false, "", separator},
      {"x;", false, "", separator},
      {"a:bcdefgh", true, "", password},
      {"Ann's Table", true, "", password},
      {"Ann's Table", true, "pw", {}},
      // Blanks count in the length check, as typed.
      {" Five ", false, "", {}},
      {"", false, "", tooShort},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto refusal = poker::CreateTableRefusal(
        {QString::fromLatin1(c.name), c.isPass, QString::fromLatin1(c.password), QString()});
    // An accepted table has no refusal, so an empty string stands for it on both sides of the
    // comparison.
    EXPECT_EQ(refusal.value_or(QString()), c.refusal);
  }
}

// This check ignores surrounding blanks, unlike the refusal check above: "  Fives  " is nine
// characters as typed but five without the blanks, so the button stays off, whereas " Five "
// passes the refusal check with six.
TEST(TableCreation, CreateNeedsSixCharactersWithoutTheBlanks) {
  const struct {
    const char *name;
    bool enabled;
  } cases[] = {{"Sixsix", true},   {"Fives", false}, {"  Fives  ", false},
               {" Sixsix ", true}, {"", false},      {"Ann's Table", true}};
  for (const auto &c : cases) EXPECT_EQ(creation::Enabled(QString::fromLatin1(c.name)), c.enabled) << c.name;
}

// The request trims the name, sends the password exactly as typed, blanks included, and turns a
// bare line feed in the description into \r\n.
TEST(TableCreation, ThePasswordGoesOnlyWhileTheOptionIsOn) {
  const struct {
    creation::Input input;
    creation::Fields sent;
  } cases[] = {
      {{"  Den Table  ", true, " pw ", "Friendly"}, {"Den Table", " pw ", "Friendly"}},
      // Typed, then switched off: the table stays open.
      {{"Den Table", false, "secret", ""}, {"Den Table", "", ""}},
      {{"Den Table", false, "", "two\nlines"}, {"Den Table", "", "two\r\nlines"}},
  };
  for (const auto &c : cases) {
    const creation::Fields f = creation::Request(c.input);
    EXPECT_EQ(f.name, c.sent.name);
    EXPECT_EQ(f.password, c.sent.password);
    EXPECT_EQ(f.description, c.sent.description);
  }
}

// Nicks and table names match in any letter case. The third row meets several conditions at once,
// an ignored inviter, a member at the table and an invitation already open, and the ignore list
// decides. Two open invitations still let another through; with three open, one for a further
// table is dropped.
TEST(Invitations, DropRulesApplyInOrder) {
  const QStringList ignore{QStringLiteral("Mallory"), QStringLiteral("Den")};
  const struct {
    const char *table;
    const char *inviter;
    bool atTable;
    // Tables whose invitations are on screen when the new one arrives.
    QStringList open;
    InvitationVerdict verdict;
  } cases[] = {
      {"Fun", "Ann", false, {}, InvitationVerdict::Show},
      {"Fun", "MALLORY", false, {}, InvitationVerdict::IgnoredInviter},
      {"Fun", "mallory", true, {"fun"}, InvitationVerdict::IgnoredInviter},
      // A table named like an ignored nick is no reason.
      {"den", "Ann", false, {}, InvitationVerdict::Show},
      {"Fun", "Ann", true, {}, InvitationVerdict::AtTable},
      {"Fun", "Ann", false, {"Other", "FUN"}, InvitationVerdict::AlreadyShown},
      {"Fun", "Ann", false, {"A", "B"}, InvitationVerdict::Show},
      {"Fun", "Ann", false, {"A", "B", "C"}, InvitationVerdict::TooMany},
      // One for this table already wins over the count.
      {"Fun", "Ann", false, {"A", "B", "fun"}, InvitationVerdict::AlreadyShown},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.table) + " from " + c.inviter);
    EXPECT_EQ(poker::JudgeInvitation(QString::fromLatin1(c.table), QString::fromLatin1(c.inviter), ignore,
                                     c.atTable, c.open),
              c.verdict);
  }
}

// The stored caption ends each line with \r\n. A new line is added after the newest one kept, so
// "one", "two" and then "three" leave "two" and "three". Markup and smiley codes pass through
// unchanged.
TEST(TableChatRules, TheBubbleKeepsTheLastTwoLines) {
  const struct {
    const char *caption;
    const char *text;
    const char *after;
  } cases[] = {
      {"", "hi", "hi\r\n"},
      {"hi\r\n", "there", "hi\r\nthere\r\n"},
      {"one\r\ntwo\r\n", "three", "two\r\nthree\r\n"},
      // A blank line is not kept.
      {"  \r\n", "x", "x\r\n"},
      {"", "<b>as typed</b> ;3", "<b>as typed</b> ;3\r\n"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(poker::BubbleCaption(QString::fromLatin1(c.caption), QString::fromLatin1(c.text)),
              QString::fromLatin1(c.after))
        << c.caption;
  }
  // For display the closing line break is dropped and the inner one becomes a plain \n; the stored
  // form keeps both as \r\n.
  EXPECT_EQ(poker::BubbleDisplay(QStringLiteral("two\r\nthree\r\n")), QStringLiteral("two\nthree"));
}

// Only the start of the input is compared, so "/Clearly" clears as well. A leading blank shifts
// the command and makes it ordinary text.
TEST(TableChatRules, ClearIsTheFirstSixCharactersInAnyCase) {
  const struct {
    const char *input;
    bool clear;
  } cases[] = {{"/clear", true},   {"/CLEAR now", true}, {"/Clearly", true},
               {" /clear", false}, {"/clea", false},     {"clear", false}};
  for (const auto &c : cases)
    EXPECT_EQ(poker::IsClearCommand(QString::fromLatin1(c.input)), c.clear) << c.input;
}

// Ampersands and quotes stay as they are, and so does the smiley code after the markup.
TEST(TableChatRules, OnlyAnglesAreEscaped) {
  EXPECT_EQ(poker::EscapeAngles(QStringLiteral("<b>a & \"b\"</b> ;3")),
            QStringLiteral("&lt;b&gt;a & \"b\"&lt;/b&gt; ;3"));
}
