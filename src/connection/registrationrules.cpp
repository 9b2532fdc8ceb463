/*
 * Holds the sign-up rules as free functions over a Form. CheckForm judges the fields and
 * FormPasses reduces its result to one answer; ToRegistration then turns the form into the message
 * data, without checking it again. The referral prompts live in one table, used both to look up a
 * prompt and to recognise one left unanswered. The remaining functions supply the choice lists.
 */
#include "connection/registrationrules.h"

#include "foundation/clock.h"

namespace signup {

QList<Check> CheckForm(const Form &f) {
  // The birthday caption fails as soon as one part is missing, while day, month and year also
  // report for themselves.
  const bool birthdayMissing = f.day.isEmpty() || f.month.isEmpty() || f.year.isEmpty();
  return {
      {kUsername, f.nick.size() < 3},
      {kPassword, f.password.size() < 5},
      {kConfirm, f.confirm != f.password || f.confirm.size() < 5},
      {kEmail, !f.email.contains(u'@') || !f.email.contains(u'.') || f.email.size() < 5},
      {kFirstName, f.firstName.size() < 3},
      {kLastName, f.lastName.isEmpty()},
      {kLocation, f.location.size() < 8},
      {kGender, f.gender.size() < 2},
      {kBirthday, birthdayMissing},
      {kDay, f.day.isEmpty()},
      {kMonth, f.month.isEmpty()},
      {kYear, f.year.isEmpty()},
      {kReferralType, f.referralType.isEmpty()},
      {kLineSpeed, f.lineSpeed.isEmpty()},
      {kReferral, IsReferralPrompt(f.referral) || f.referral.size() < 3},
  };
}

bool FormPasses(const Form &form) {
  for (const Check &c : CheckForm(form))
    if (c.failed) return false;
  return true;
}

// Works in steps whose order matters: the reserved names are compared after the removals, so
// "Chan-Host" becomes "ChanHost" and is emptied, while "chan host" becomes "chan_host" and stays.
// Only the whole nick is compared, so "buddies1" stays too.
QString FilterNick(const QString &text) {
  QString nick = text;
  nick.remove(u'@');
  nick.replace(u' ', u'_');
  // Among these are the dot, colon and semicolon, which the room and buddy messages use as
  // separators.
  static const QString dropped = QStringLiteral("<\u00B9\u00B2\u00B3-+:.;()*,");
  for (QChar ch : dropped) nick.remove(ch);
  if (nick.compare(QLatin1String("chanhost"), Qt::CaseInsensitive) == 0) nick.clear();
  if (nick.compare(QLatin1String("buddies"), Qt::CaseInsensitive) == 0) nick.clear();
  return nick;
}

namespace {

struct Prompt {
  const char *type;
  const char *prompt;
};
// The types must match the texts of ReferralTypes() exactly, case included, or ReferralPrompt
// finds no prompt for the picked entry.
constexpr Prompt kPrompts[] = {
    {"Tavemo User", "Their Tavemo Username?"},
    {"Website", "What Website?"},
    {"Search Engine", "What Search Engine?"},
    {"Other", "Where Then?"},
};

}  // namespace

QString ReferralPrompt(const QString &referralType) {
  for (const Prompt &p : kPrompts)
    if (referralType == QLatin1String(p.type)) return QLatin1String(p.prompt);
  return {};
}

bool IsReferralPrompt(const QString &text) {
  for (const Prompt &p : kPrompts)
    if (text == QLatin1String(p.prompt)) return true;
  return false;
}

QStringList DayEntries() {
  QStringList days;
  // Pads to two digits, so 5 becomes "05"; months are not padded.
  for (int d = 1; d <= 31; ++d) days.append(QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')));
  return days;
}

QStringList MonthEntries() {
  QStringList months;
  for (int m = 1; m <= 12; ++m) months.append(QString::number(m));
  return months;
}

// For 2020 the list runs from 2004 down to 1955, which is 50 entries.
QStringList YearEntries(int currentYear) {
  QStringList years;
  for (int y = currentYear - 16; y >= currentYear - 65; --y) years.append(QString::number(y));
  return years;
}

QStringList YearEntries() {
  return YearEntries(Clock::now().date().year());
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid; the same holds for the two lists below.
const QStringList &Genders() {
  static const QStringList list{QStringLiteral("Female"), QStringLiteral("Male")};
  return list;
}

const QStringList &ReferralTypes() {
  static const QStringList list{QStringLiteral("Tavemo User"), QStringLiteral("Website"),
                                QStringLiteral("Search Engine"), QStringLiteral("Other")};
  return list;
}

const QStringList &LineSpeeds() {
  static const QStringList list{QStringLiteral("Unknown"), QStringLiteral("Dial-Up"),
                                QStringLiteral("Cable/DSL"), QStringLiteral("T1"),
                                QStringLiteral("T3 or Faster")};
  return list;
}

// Texts are copied unchanged, so FormPasses should have accepted the form first. The referral text
// becomes referralDetail.
out::Registration ToRegistration(const Form &f) {
  out::Registration r;
  r.nick = f.nick;
  r.password = f.password;
  r.email = f.email;
  r.lineSpeed = f.lineSpeed;
  r.firstName = f.firstName;
  r.lastName = f.lastName;
  r.homepage = f.homepage;
  r.birthDay = f.day;
  r.birthMonth = f.month;
  r.birthYear = f.year;
  r.gender = f.gender;
  r.referralType = f.referralType;
  r.referralDetail = f.referral;
  r.location = f.location;
  return r;
}

}  // namespace signup
