/*
 * Exercises the login window's rules without opening a window: what the button says and does in a
 * state, how the reconnect countdown runs, and how a typed account name is cleaned, matched and
 * stored. The rule functions are checked with tables of inputs and expected results. The countdown
 * needs a running event loop and a shortened clock, and the storing test needs a temporary home
 * directory, so these two change process-wide settings and put them back at their end.
 */
#include "connection/loginbutton.h"
#include "connection/newaccountrules.h"
#include "connection/reconnectcountdown.h"
#include "connection/savedaccounts.h"
#include "foundation/clock.h"
#include "support/testhelpers.h"

#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using loginbutton::Press;
using loginbutton::State;

// The count shows up only in the Countdown caption; the other states are asked with 0 and give
// fixed texts. The "&" in a caption marks the letter Qt uses as the shortcut.
TEST(LoginButton, ThePressAndTheCaptionFollowTheState) {
  const struct {
    State state;
    int countdown;
    QString caption;
    Press press;
  } cases[] = {
      {State::Login, 0, "&Login", Press::Login},
      {State::SignUp, 0, "&Sign Up Now!!", Press::AskSignUp},
      {State::Cancel, 0, "Cancel", Press::Cancel},
      {State::Countdown, 5, "Auto Reconnect (5)", Press::StopCountdown},
      {State::Countdown, 1, "Auto Reconnect (1)", Press::StopCountdown},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(loginbutton::caption(c.state, c.countdown), c.caption) << c.caption.toStdString();
    EXPECT_EQ(loginbutton::pressFor(c.state), c.press) << c.caption.toStdString();
  }
  EXPECT_EQ(loginbutton::caption(State::Countdown, 3), QStringLiteral("Auto Reconnect (3)"));
}

// The placeholder is recognised in whatever case it is typed, but only with both asterisks:
// "*NEW_user*" leads to sign-up, while "New_User" is an ordinary account name.
TEST(LoginButton, ResetGivesSignUpForThePlaceholderOrNoRow) {
  const struct {
    QString name;
    bool selected;
    QString caption;
    QString tip;
  } cases[] = {
      {"Ann", true, "&Login", "Press to login to the Tavemo Chat Service!"},
      {"*New_User*", true, "&Sign Up Now!!", "Press to sign up!"},
      {"*NEW_user*", true, "&Sign Up Now!!", "Press to sign up!"},
      {"New_User", true, "&Login", "Press to login to the Tavemo Chat Service!"},
      {"", false, "&Sign Up Now!!", "Press to sign up!"},
  };
  for (const auto &c : cases) {
    // The state is checked through its caption and tip, so a row fails if either the choice of
    // state or its texts change.
    const State state = loginbutton::resetState(c.name, c.selected);
    EXPECT_EQ(loginbutton::caption(state), c.caption) << c.name.toStdString();
    EXPECT_EQ(loginbutton::tip(state), c.tip) << c.name.toStdString();
  }
}

// The list position is the state number, 0 to 9, so reordering the texts breaks the mapping. A
// number on either side of that range gives an empty string.
TEST(LoginButton, StateTexts) {
  const QStringList texts{
      "Connection Closed", "Connection in Use", "Listening",  "Connection Pending", "Resolving..",
      "Host Resolved",     "Connecting..",      "Connected!", "Server Closed",      "Error!"};
  for (int state = 0; state < texts.size(); ++state) EXPECT_EQ(loginbutton::stateText(state), texts[state]);
  EXPECT_EQ(loginbutton::stateText(10), QString());
  EXPECT_EQ(loginbutton::stateText(-1), QString());
}

TEST(ReconnectCountdown, CountsFiveToOneThenFinishesAndStopEndsIt) {
  // Shrinks the countdown's waits to a thousandth. The scale is static, so it would carry over
  // into later tests of the same process if it were not set back to 1 below.
  Clock::setScale(0.001);
  ReconnectCountdown countdown;
  QList<int> steps;
  int finished = 0;
  QObject::connect(&countdown, &ReconnectCountdown::step, [&](int n) { steps << n; });
  QObject::connect(&countdown, &ReconnectCountdown::finished, [&] { ++finished; });
  countdown.start();
  countdown.start();  // a second start leaves the running count alone
  // Had the second start launched another count, further steps would show up in the exact list
  // checked next.
  ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
  EXPECT_EQ(steps, (QList<int>{5, 4, 3, 2, 1}));
  EXPECT_FALSE(countdown.running());

  steps.clear();
  countdown.start();
  ASSERT_TRUE(waitUntil([&] { return steps.size() >= 2; }));
  countdown.stop();
  // Taken after stop(), because the wait may have let through more than two steps before it
  // returned.
  const qsizetype seen = steps.size();
  // Two steps' time later, still no step.
  bool later = false;
  // The wait goes through the same clock scale as the countdown, so it stays two steps long
  // whatever the scale is.
  QTimer::singleShot(Clock::interval(2 * ReconnectCountdown::kStepMs), [&] { later = true; });
  ASSERT_TRUE(waitUntil([&] { return later; }));
  EXPECT_EQ(steps.size(), seen);
  // Still 1 from the first run: a stopped count does not report that it finished.
  EXPECT_EQ(finished, 1);
  Clock::setScale(1);
}

// Cleaning turns each space into an underscore without trimming, so "  x " becomes "__x_", and
// drops characters such as "@", ":" and "*". The store button accepts 3 to 12 characters; the four
// checks sit on both sides of each limit.
TEST(NewAccountRules, CleaningAndTheStoreButton) {
  const struct {
    QString typed;
    QString cleaned;
  } cases[] = {
      {"Ann Lee", "Ann_Lee"}, {"a@b:c*d;e", "abcde"}, {"*New_User*", "New_User"},
      {"  x ", "__x_"},       {"ok", "ok"},
  };
  for (const auto &c : cases) EXPECT_EQ(newaccount::CleanName(c.typed), c.cleaned) << c.typed.toStdString();
  EXPECT_FALSE(newaccount::storeEnabled(QStringLiteral("ab")));
  EXPECT_TRUE(newaccount::storeEnabled(QStringLiteral("abc")));
  EXPECT_TRUE(newaccount::storeEnabled(QStringLiteral("abcdefghijkl")));
  EXPECT_FALSE(newaccount::storeEnabled(QStringLiteral("abcdefghijklm")));
}

TEST(NewAccountRules, TheTypedNameFindsItsRow) {
  // Two rows differ only in case, which shows that the first match wins: "Ann" and "ann" both get
  // "pw1" from the top row. "Anne" finds nothing, since the whole name must match.
  const QList<SavedAccount> rows{{"Ann", "pw1"}, {"ANN", "pw2"}, {"*New_User*", ""}};
  const struct {
    QString typed;
    QString password;
    QString caption;
  } cases[] = {
      {"ann", "pw1", "Update Account"},     {"Ann", "pw1", "Update Account"}, {"Anne", "", "Create Account"},
      {"*new_user*", "", "Update Account"}, {"", "", "Create Account"},
  };
  for (const auto &c : cases) {
    const auto m = newaccount::matchFor(rows, c.typed);
    EXPECT_EQ(m.password, c.password) << c.typed.toStdString();
    EXPECT_EQ(m.caption, c.caption) << c.typed.toStdString();
  }
}

TEST(NewAccountRules, StoringUpdatesAddsOrRefuses) {
  QTemporaryDir home;
  // Has to come before load(), so that the list starts from the empty directory.
  qputenv("TAVEMO_HOME", home.path().toUtf8());
  SavedAccountList list(nullptr);
  list.load();
  list.insertTop(QStringLiteral("Ann"), QStringLiteral("old"));

  using newaccount::Stored;
  const struct {
    const char *what;
    bool update;
    QString name;
    Stored outcome;
    QStringList names;
  } steps[] = {
      {"update takes the spelling", true, "ANN", Stored::Updated, {"ANN", "*New_User*"}},
      {"update without a row", true, "Bob", Stored::NoRow, {"ANN", "*New_User*"}},
      {"create a saved name", false, "ann", Stored::Duplicate, {"ANN", "*New_User*"}},
      {"create goes on top", false, "Bob", Stored::Added, {"Bob", "ANN", "*New_User*"}},
  };
  // The steps share one list, so their order matters: each expected list of names builds on what
  // the earlier steps left.
  for (const auto &s : steps) {
    const auto out = newaccount::store(list, s.update, s.name, QStringLiteral("pw"));
    EXPECT_EQ(out.what, s.outcome) << s.what;
    QStringList names;
    for (const auto &r : list.rows()) names << r.name;
    EXPECT_EQ(names, s.names) << s.what;
  }
  // Row 1 is "ANN", pushed down by "Bob". Its password went from "old" to "pw" in the first step,
  // and the refused duplicate left the row in place.
  EXPECT_EQ(list.rows()[1].password, QStringLiteral("pw"));
  qunsetenv("TAVEMO_HOME");
}
