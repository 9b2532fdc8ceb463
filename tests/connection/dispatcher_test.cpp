/*
 * Checks how a message's type and subtype pick its handler and how failures end up in the error
 * log. Handlers are set either raw, on a type/subtype pair and taking the payload bytes, or
 * through on<>, which takes a parsed message. A failure from the parser, the handler or a thrown
 * exception becomes one log entry holding the reason and the message's data. The last test changes
 * the handler table from inside a running handler.
 */
#include "connection/dispatcher.h"

#include "connection/inrooms.h"
#include "connection/insession.h"
#include "foundation/errorlog.h"
#include "support/testhelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

ServerPacket packet(int type, int subtype, QByteArray payload) {
  return {type, subtype, std::move(payload)};
}

}  // namespace

// Offers a handler for every pair from 0/0 to 9/25 and counts how many setHandler accepts, so a
// pair added to or dropped from the dispatcher's table changes the 60 and has to be reflected
// here.
TEST(Dispatcher, RoutesTheSixtyPairsAndIgnoresTheRest) {
  ErrorLog log;
  Dispatcher d(&log);
  int registered = 0;
  QList<QPair<int, int>> calls;
  for (int type = 0; type <= 9; ++type) {
    for (int subtype = 0; subtype <= 25; ++subtype) {
      // type and subtype are captured by value because the loops go on changing them; calls is
      // shared by reference so that every handler reports to the same list.
      if (d.setHandler(type, subtype, [&, type, subtype](QByteArrayView) -> StepResult {
            calls.append({type, subtype});
            return std::nullopt;
          }))
        ++registered;
    }
  }
  EXPECT_EQ(registered, 60);

  // Mostly the edges of each type's range: 1/18 is handled and 1/19 is not, 2/6 is a gap within
  // type 2, and types 5 and 8 have no handler at subtype 1. Unhandled pairs must leave the log
  // empty too.
  const struct {
    int type, subtype;
    bool handled;
  } rows[] = {{1, 1, true},  {1, 18, true}, {1, 19, false}, {2, 6, false}, {2, 20, true}, {2, 21, false},
              {3, 3, true},  {3, 4, false}, {4, 3, true},   {4, 4, false}, {5, 1, false}, {6, 1, true},
              {6, 2, false}, {7, 16, true}, {7, 17, false}, {8, 1, false}, {0, 1, false}, {2, 0, false}};
  for (const auto &r : rows) {
    calls.clear();
    d.DispatchServerPacket(packet(r.type, r.subtype, "x"));
    EXPECT_EQ(calls.size(), r.handled ? 1 : 0) << r.type << "/" << r.subtype;
  }
  EXPECT_EQ(log.count(), 0);
}

TEST(Dispatcher, PairWithoutHandlerIsReceivedAndIgnored) {
  ErrorLog log;
  Dispatcher d(&log);
  d.DispatchServerPacket(packet(1, 6, ""));  // would fail if anyone handled it
  EXPECT_EQ(log.count(), 0);
}

TEST(Dispatcher, FailureEntryNamesTheMessageAndItsData) {
  ErrorLog log;
  Dispatcher d(&log);
  // This handler returns nothing, which on<> accepts as well as a StepResult. It is needed for the
  // 1/6 row, because without a handler the payload would not be parsed and nothing would fail.
  d.on<in::SessionSignedOn>([](const in::SessionSignedOn &) {});
  d.setHandler(2, 7, [](QByteArrayView) -> StepResult { return Failure{5, QStringLiteral("Bad call")}; });

  // The entry's title is the error number. The second payload is given its size explicitly, as it
  // has a null byte inside; the log shows that byte as 0 and cuts the 45-byte payload short. A
  // type above 32767 is logged as an overflow, unlike an ordinary pair without a handler, which is
  // passed over silently.
  const struct {
    ServerPacket p;
    const char *text;
    const char *title;
  } rows[] = {
      {packet(1, 6, ""), "Subscript out of range (field 0 is missing)\r\nData: 1 6 ", "9"},
      {packet(2, 7, QByteArray("ab\0cd", 5) + QByteArray(40, 'z')),
       "Bad call\r\nData: 2 7 ab0cdzzzzzzzzzzzzzzzzzzzzzzzzz", "5"},
      {packet(32769, 1, "x"), "Overflow (message type or subtype above 32767)\r\nData: 32769 1 x", "6"},
  };
  for (const auto &r : rows) {
    // Cleared for each row so that the count and title belong to this message alone.
    log.clear();
    d.DispatchServerPacket(r.p);
    ASSERT_EQ(log.count(), 1) << r.text;
    EXPECT_TRUE(log.text().endsWith(QString::fromLatin1(r.text) + "\r\n")) << log.text().toStdString();
    EXPECT_EQ(log.title(), r.title);
  }
}

// For 1/9 the whole payload is masked. For 3/3 the mask runs from the first semicolon, or the
// start if there is none, to the next colon, or the end if there is none. So "bob;p;w:d:x" becomes
// "bob;********:d:x": a semicolon inside the password does not end it.
TEST(Dispatcher, PasswordsNeverReachTheLog) {
  const struct {
    int type, subtype;
    QByteArray payload;
    const char *shown;
  } rows[] = {
      {1, 9, "hunter2", "********"},
      {3, 3, "bob;hunter2:Welcome bob", "bob;********:Welcome bob"},
      {3, 3, "bob;hunter2", "bob;********"},
      {3, 3, "hunter2:Welcome", "********:Welcome"},
      {3, 3, "bob;p;w:d:x", "bob;********:d:x"},
  };
  for (const auto &r : rows) {
    ErrorLog log;
    Dispatcher d(&log);
    d.setHandler(r.type, r.subtype, [](QByteArrayView) -> StepResult { return Failure{1, "failed"}; });
    d.DispatchServerPacket(packet(r.type, r.subtype, r.payload));
    EXPECT_FALSE(log.text().contains("hunter2")) << log.text().toStdString();
    // Checks the exact masked text as well, since the check above would also pass if the data were
    // missing from the entry.
    EXPECT_TRUE(log.text().contains(QStringLiteral("Data: %1 %2 %3").arg(r.type).arg(r.subtype).arg(r.shown)))
        << log.text().toStdString();
  }
}

TEST(Dispatcher, PartialMessageIsAppliedBeforeItsFailureIsLogged) {
  ErrorLog log;
  Dispatcher d(&log);
  int rightsSeen = -1;
  d.on<in::SessionSignedOn>([&](const in::SessionSignedOn &m) { rightsSeen = m.count; });
  // The third field is neither True nor False, so parsing stops with two rights read. The handler
  // still gets those two, and the failure is logged once.
  d.DispatchServerPacket(packet(1, 6, "True;False;x;1;1;1;1"));
  EXPECT_EQ(rightsSeen, 2);
  EXPECT_EQ(log.count(), 1);
}

// The handler fails too on what a failed parse gave: one message, one entry,
// and neither failure hides the other.
TEST(Dispatcher, APartialMessageWhoseHandlerAlsoFailsLogsBothInOneEntry) {
  ErrorLog log;
  Dispatcher d(&log);
  d.on<in::SessionSignedOn>([&](const in::SessionSignedOn &) -> StepResult {
    return Failure::overflow(QStringLiteral("handler bound"));
  });
  d.DispatchServerPacket(packet(1, 6, "True;False;x;1;1;1;1"));
  EXPECT_EQ(log.count(), 1);
  // The parser's reason comes first and the handler's follows after a semicolon, with the data
  // given once.
  EXPECT_TRUE(log.text().contains(
      "Type mismatch (\"x\" is not True or False); Overflow (handler bound)\r\nData: 1 6 True;False;x"))
      << log.text().toStdString();
  // All seven fields are valid here, so the handler's failure is the only one. The log was not
  // cleared, hence a count of 2.
  d.DispatchServerPacket(packet(1, 6, "True;False;True;True;True;True;True"));
  EXPECT_EQ(log.count(), 2) << "a whole message whose handler fails is one entry";
}

TEST(Dispatcher, ThrowingHandlerIsReportedNotPropagated) {
  ErrorLog log;
  Dispatcher d(&log);
  // The exception must stop at the dispatcher, with its what() text kept in the log entry.
  d.setHandler(2, 4, [](QByteArrayView) -> StepResult { throw std::runtime_error("boom"); });
  EXPECT_NO_THROW(d.DispatchServerPacket(packet(2, 4, "Lobby")));
  EXPECT_EQ(log.count(), 1);
  EXPECT_TRUE(log.text().contains("boom"));
}

// Parsing has a third outcome besides a message and a failure: these payloads are dropped without
// calling the handler or writing to the log.
TEST(Dispatcher, IgnoredPayloadRunsNothingAndLogsNothing) {
  ErrorLog log;
  Dispatcher d(&log);
  int calls = 0;
  d.on<in::RoomUsers>([&](const in::RoomUsers &) { ++calls; });
  for (const char *p : {"Lobby:", "Lobby:Ann", "Lobby;Ann"}) d.DispatchServerPacket(packet(2, 5, p));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(log.count(), 0);
}

namespace {

// What a handler under test saw, kept outside it: reading its own captures
// after it was destroyed would prove nothing.
std::weak_ptr<int> g_handlerState;
bool g_aliveAfterChange = false;
// The handler reaches the dispatcher and the change to make through globals, because its own
// captures may be what that change destroys.
Dispatcher *g_dispatcher = nullptr;
std::function<void(Dispatcher &)> g_change;

}  // namespace

TEST(Dispatcher, HandlerThatReplacesOrRemovesItselfFinishesIntact) {
  struct Case {
    const char *name;
    std::function<void(Dispatcher &)> change;
    bool handlerAfter;
  };
  const Case cases[] = {
      {"removes itself", [](Dispatcher &d) { d.removeHandler(2, 7); }, false},
      {"replaces itself",
       [](Dispatcher &d) { d.setHandler(2, 7, [](QByteArrayView) -> StepResult { return {}; }); }, true},
      {"clears itself through an empty handler", [](Dispatcher &d) { d.setHandler(2, 7, {}); }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ErrorLog log;
    Dispatcher d(&log);
    g_dispatcher = &d;
    g_change = c.change;
    g_aliveAfterChange = false;
    auto state = std::make_shared<int>(0);
    g_handlerState = state;
    // The shared state is moved into the handler, so the test itself keeps just the weak pointer.
    // That pointer therefore expires exactly when the last copy of the handler is gone.
    d.setHandler(2, 7, [state = std::move(state)](QByteArrayView payload) -> StepResult {
      // After this call the table no longer holds the running handler, so the dispatcher must keep
      // it alive until it returns. The nested message below then meets the replacement or no
      // handler at all, not this one again.
      g_change(*g_dispatcher);
      g_aliveAfterChange = !g_handlerState.expired();
      // A nested message runs while this one is still on the stack.
      if (payload == "outer") g_dispatcher->DispatchServerPacket(2, 7, "inner");
      return {};
    });
    d.DispatchServerPacket(2, 7, QByteArrayView("outer"));
    EXPECT_TRUE(g_aliveAfterChange);
    EXPECT_TRUE(g_handlerState.expired()) << "let go once it returned";
    EXPECT_EQ(d.hasHandler(2, 7), c.handlerAfter);
    EXPECT_EQ(log.count(), 0);
  }
}
