/*
 * Checks the rules behind the sign-up form and the account dialogs. A form known to be valid is
 * changed in one respect at a time, and the captions that fail are compared with the expected
 * ones. Other tests cover the nick filter, the choices offered in the lists, the payload built
 * from a filled form, password and e-mail changes, and the parsing of the server's answer for an
 * unknown nick.
 */
#include "connection/registrationrules.h"
#include "connection/accountrules.h"
#include "connection/insession.h"
#include "connection/signuplocations.h"
#include "foundation/clock.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>

using namespace signup;

namespace {

// The starting point for the cases below. Several fields sit right at their shortest accepted
// length, such as the three-letter first name and referral and the five-character e-mail.
Form validForm() {
  Form f;
  f.nick = "newbie";
  f.password = "secret";
  f.confirm = "secret";
  f.email = "a@b.c";
  f.firstName = "Ann";
  f.lastName = "L";
  f.location = "Alabama - Dothan";
  f.gender = "Female";
  f.day = "07";
  f.month = "3";
  f.year = "1985";
  f.referralType = "Website";
  f.referral = "abc";
  f.lineSpeed = "T1";
  return f;
}

// CheckForm also returns the checks that passed, so only the failed ones are kept. A set loses
// their order, which has its own test.
QSet<int> failedCaptions(const Form &f) {
  QSet<int> out;
  for (const Check &c : CheckForm(f))
    if (c.failed) out.insert(c.caption);
  return out;
}

}  // namespace

TEST(RegistrationRules, EachRuleFailsOnlyItsCaptions) {
  const struct {
    const char *name;
    // Changes one aspect of a fresh valid form, so a failure comes from that change alone. A short
    // password fails its confirmation too, even when both match, and a missing day, month or year
    // also marks the birthday caption.
    std::function<void(Form &)> change;
    // The e-mail needs five characters with an "@" and a dot somewhere, in either order, so
    // ".x@yz" passes. A prompt left in the referral field fails whichever referral type is chosen.
    QSet<int> failed;
  } cases[] = {
      {"valid", [](Form &) {}, {}},
      {"nick of 2", [](Form &f) { f.nick = "ab"; }, {kUsername}},
      {"nick of 3", [](Form &f) { f.nick = "abc"; }, {}},
      {"password of 4", [](Form &f) { f.password = f.confirm = "abcd"; }, {kPassword, kConfirm}},
      {"password of 5", [](Form &f) { f.password = f.confirm = "abcde"; }, {}},
      {"confirm in other case", [](Form &f) { f.confirm = "Secret"; }, {kConfirm}},
      {"e-mail without dot", [](Form &f) { f.email = "ann@example"; }, {kEmail}},
      {"e-mail without at", [](Form &f) { f.email = "ann.example"; }, {kEmail}},
      {"e-mail of 4", [](Form &f) { f.email = "a@b."; }, {kEmail}},
      {"e-mail dot first", [](Form &f) { f.email = ".x@yz"; }, {}},
      {"first name of 2", [](Form &f) { f.firstName = "An"; }, {kFirstName}},
      {"last name empty", [](Form &f) { f.lastName.clear(); }, {kLastName}},
      {"homepage never checked", [](Form &f) { f.homepage = "x"; }, {}},
      {"no location", [](Form &f) { f.location.clear(); }, {kLocation}},
      {"no gender", [](Form &f) { f.gender.clear(); }, {kGender}},
      {"no day", [](Form &f) { f.day.clear(); }, {kBirthday, kDay}},
      {"no month", [](Form &f) { f.month.clear(); }, {kBirthday, kMonth}},
      {"no year", [](Form &f) { f.year.clear(); }, {kBirthday, kYear}},
      {"no referral type", [](Form &f) { f.referralType.clear(); }, {kReferralType}},
      {"no line speed", [](Form &f) { f.lineSpeed.clear(); }, {kLineSpeed}},
      {"referral of 2", [](Form &f) { f.referral = "ab"; }, {kReferral}},
      {"prompt unchanged", [](Form &f) { f.referral = "What Website?"; }, {kReferral}},
      {"user prompt", [](Form &f) { f.referral = "Their Tavemo Username?"; }, {kReferral}},
      {"engine prompt", [](Form &f) { f.referral = "What Search Engine?"; }, {kReferral}},
      {"other prompt", [](Form &f) { f.referral = "Where Then?"; }, {kReferral}},
  };
  for (const auto &c : cases) {
    Form f = validForm();
    c.change(f);
    EXPECT_EQ(failedCaptions(f), c.failed) << c.name;
    // Keeps the overall verdict in step with the individual checks.
    EXPECT_EQ(FormPasses(f), c.failed.isEmpty()) << c.name;
  }
}

TEST(RegistrationRules, ChecksRunInTheFormsOrder) {
  QList<int> order;
  for (const Check &c : CheckForm(Form{})) {
    order.append(c.caption);
    EXPECT_TRUE(c.failed) << c.caption;  // an empty form fails every check
  }
  EXPECT_EQ(order,
            (QList<int>{kUsername, kPassword, kConfirm, kEmail, kFirstName, kLastName, kLocation, kGender,
                        kBirthday, kDay, kMonth, kYear, kReferralType, kLineSpeed, kReferral}));
}

// Spaces become underscores and the listed punctuation is dropped. Only then is the result
// compared with the reserved names, ignoring case and as a whole, so "chanhost2" stays.
TEST(RegistrationRules, NickFilter) {
  const struct {
    const char *typed;
    const char *kept;
  } cases[] = {
      {"big fan", "big_fan"},
      {"cool.cat-1", "coolcat1"},
      {"a@b", "ab"},
      {"<x+y:z;(w)*,v", "xyzwv"},
      {"chanhost", ""},
      {"ChanHost", ""},
      {"BUDDIES", ""},
      {"chanhost2", "chanhost2"},
      {"chan.host", ""},  // the dots go first, then the name is reserved
      {"Plain_Nick", "Plain_Nick"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FilterNick(QString::fromLatin1(c.typed)), QLatin1String(c.kept)) << c.typed;
  // Superscript digits are dropped as well.
  EXPECT_EQ(FilterNick(QStringLiteral("a\u00B9b\u00B2c\u00B3")), QStringLiteral("abc"));
}

TEST(RegistrationRules, ReferralPrompts) {
  EXPECT_EQ(ReferralPrompt("Tavemo User"), "Their Tavemo Username?");
  EXPECT_EQ(ReferralPrompt("Website"), "What Website?");
  EXPECT_EQ(ReferralPrompt("Search Engine"), "What Search Engine?");
  EXPECT_EQ(ReferralPrompt("Other"), "Where Then?");
  // The type is matched with its case, and an unknown one gives an empty prompt.
  EXPECT_EQ(ReferralPrompt("website"), QString());
  // Guards against a type being offered in the list without a prompt to go with it.
  for (const QString &type : ReferralTypes())
    EXPECT_FALSE(ReferralPrompt(type).isEmpty()) << type.toStdString();
}

TEST(RegistrationRules, BirthdayListsFollowTheClock) {
  Clock::setNowSource([] { return QDateTime(QDate(2026, 2, 3), QTime(12, 0)); });
  const QStringList years = YearEntries();
  // The clock is set back before the first check, so a failing check cannot leave later tests with
  // the fixed date.
  Clock::setNowSource({});
  ASSERT_EQ(years.size(), 50);
  // The newest year is the current one less 16: 2026 - 16 = 2010. Fifty entries going down end at
  // 2010 - 49 = 1961.
  EXPECT_EQ(years.first(), "2010");
  EXPECT_EQ(years.last(), "1961");
  EXPECT_EQ(YearEntries(2000).first(), "1984");

  const QStringList days = DayEntries();
  ASSERT_EQ(days.size(), 31);
  EXPECT_EQ(days.first(), "01");
  // Days are padded to two digits, months are not.
  EXPECT_EQ(days.at(8), "09");
  EXPECT_EQ(days.last(), "31");
  const QStringList months = MonthEntries();
  ASSERT_EQ(months.size(), 12);
  EXPECT_EQ(months.first(), "1");
  EXPECT_EQ(months.last(), "12");
}

TEST(RegistrationRules, PayloadOfAFilledForm) {
  Form f = validForm();
  f.homepage.clear();
  const OutMessage m = out::RegisterSubmit(ToRegistration(f));
  EXPECT_EQ(m.type, 3);
  EXPECT_EQ(m.subtype, 1);
  // The empty homepage keeps its place as two separators in a row after the last name. The
  // location comes last, although the form checks it before the gender.
  EXPECT_EQ(m.payload, QByteArray("newbie\x01secret\x01"
                                  "a@b.c\x01T1\x01"
                                  "Ann\x01L\x01\x01"
                                  "07\\3\\1985\x01"
                                  "Female\x01Website\x01"
                                  "abc\x01"
                                  "Alabama - Dothan"));
  // Eleven separators make twelve fields; an empty field must not shorten the record.
  EXPECT_EQ(m.payload.count('\x01'), 11);
}

TEST(RegistrationRules, LocationTable) {
  const QStringList &places = Locations();
  ASSERT_EQ(places.size(), 336);
  EXPECT_EQ(places.first(), "Alabama - Birmingham");
  EXPECT_EQ(places.at(334), "Wyoming - Sheridan");
  EXPECT_EQ(places.last(), "*Outside of USA*");
  EXPECT_TRUE(places.contains("Idaho - Coeur d'Alene"));
  EXPECT_TRUE(places.contains("Minnesota - Minneapolis-St.Paul"));
  // Starts above the length of any entry, so the loop brings it down to the real minimum.
  qsizetype shortest = 1000;
  for (const QString &p : places) shortest = std::min(shortest, p.size());
  EXPECT_EQ(shortest, 12);  // every pick passes the location check
}

// The new password must have 5 to 16 characters and no semicolon, and the old one must not be
// empty. The two are sent as "old;new", so with none in the new password the last semicolon is the
// separator, even for "o;d".
TEST(AccountRules, PasswordChange) {
  const struct {
    const char *oldPw, *newPw;
    bool accepted;
  } cases[] = {
      {"old", "abcd", false},
      {"old", "abcde", true},
      {"old", "abcdefghijklmnop", true},
      {"old", "abcdefghijklmnopq", false},
      {"", "abcde", false},
      {"old", "", false},
      {"o;d", "abcde", true},
      {"old", "ab;cde", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(account::PasswordChangeAcceptable(c.oldPw, c.newPw), c.accepted) << c.oldPw << " " << c.newPw;
}

TEST(AccountRules, EmailAndNickCase) {
  EXPECT_FALSE(account::EmailAcceptable("a@b."));
  EXPECT_TRUE(account::EmailAcceptable("a@b.c"));
  // Only the length counts here, 5 to 45 characters: unlike the sign-up form, this rule takes text
  // without an "@" or a dot.
  EXPECT_TRUE(account::EmailAcceptable(QString(45, 'x')));
  EXPECT_FALSE(account::EmailAcceptable(QString(46, 'x')));
  EXPECT_TRUE(account::SameNickIgnoringCase("ALICE", "alice"));
  EXPECT_TRUE(account::SameNickIgnoringCase("Alice", "Alice"));
  // Same length but a different last letter; the next check has a matching start but one character
  // more.
  EXPECT_FALSE(account::SameNickIgnoringCase("Alicf", "Alice"));
  EXPECT_FALSE(account::SameNickIgnoringCase("Alice2", "Alice"));
}

// Only the first semicolon separates the nick from the message; later ones belong to the text.
TEST(RegistrationMessages, NickUnknownKeepsItsTextWhole) {
  const auto m = in::RegisterNickUnknown::parse("Nobody;Not registered; sign up?").value.value();
  EXPECT_EQ(m.nick, "Nobody");
  EXPECT_EQ(m.message, "Not registered; sign up?");
}
