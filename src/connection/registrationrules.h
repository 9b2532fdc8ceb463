#pragma once

#include "connection/outsession.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rules of the sign-up form, apart from its widgets: what each field
// must hold, the nick filter, the referral prompts, the choice lists and the
// message the form sends.
namespace signup {

// The caption labels of the form, by their number. There is no 6 (the
// homepage is never checked) and no 13.
enum Caption : int {
  kUsername = 0,
  kPassword = 1,
  kConfirm = 2,
  kEmail = 3,
  kFirstName = 4,
  kLastName = 5,
  kHomepage = 6,
  kLocation = 7,
  kBirthday = 8,
  kDay = 9,
  kMonth = 10,
  kYear = 11,
  kReferralType = 12,
  kLineSpeed = 14,
  kGender = 15,
  kReferral = 16,
};

// What the member entered; an untouched list is the empty text.
struct Form {
  QString nick, password, confirm, email, firstName, lastName, homepage;
  QString location, gender, day, month, year;
  QString referralType, referral, lineSpeed;
};

struct Check {
  int caption;
  bool failed;
  bool operator==(const Check &) const = default;
};

// Every check of the live test, in the order it runs.
QList<Check> CheckForm(const Form &form);
// No check failed: "Create Account" may be pressed.
bool FormPasses(const Form &form);

// The nick field's filter: no "@", spaces become "_", the characters that
// cannot be part of a nick are dropped, and the reserved names empty it.
QString FilterNick(const QString &text);

// The prompt the referral detail takes when a type is picked; empty for a
// type without one.
QString ReferralPrompt(const QString &referralType);
bool IsReferralPrompt(const QString &text);

QStringList DayEntries();    // "01" to "31"
QStringList MonthEntries();  // "1" to "12"
// From 16 to 65 years before `currentYear`, the latest first.
QStringList YearEntries(int currentYear);
// The same for the year of Clock::now().
QStringList YearEntries();

const QStringList &Genders();
const QStringList &ReferralTypes();
const QStringList &LineSpeeds();

// The registration message of a filled form (the confirmation is not sent).
out::Registration ToRegistration(const Form &form);

// Field limits, in characters.
inline constexpr int kNickMax = 12;
inline constexpr int kPasswordMax = 16;
inline constexpr int kEmailMax = 35;
inline constexpr int kNameMax = 30;
inline constexpr int kHomepageMax = 50;
inline constexpr int kReferralMax = 50;

}  // namespace signup
