// The input box of a conversation: what the Send action makes of a text,
// the echo the member sees, and the typing state the partner is told.
#include "privatemessages/pminput.h"
#include "privatemessages/typingsampler.h"

#include <gtest/gtest.h>

// Runs the text helpers and the typing state on fixed tables and short sequences. One group of
// functions is stateless: a typed text goes in, and its kind, the echo for the member or the form
// sent on the wire comes out. The typing state has a memory instead: each sampled length is judged
// against the one before, and the result says whether the partner must be told. The sampler sits
// on top, reading the length through a callback at each tick and passing on changes as a signal.
TEST(InputKind, LocalCommandsAreWholeTrimmedWordsExceptAwayWhichIsAPrefix) {
  const struct {
    const char *typed;
    InputKind kind;
  } rows[] = {
      {"", InputKind::Empty},
      {"   \t ", InputKind::Empty},
      {"/clear", InputKind::Clear},
      {"  /CLEAR  ", InputKind::Clear},
      {"/clear now", InputKind::Message},
      {"/Back", InputKind::Back},
      {" /back ", InputKind::Back},
      {"/backup", InputKind::Message},
      {"/away", InputKind::Away},
      {"/AWAY at lunch", InputKind::Away},
      {"/awaylunch", InputKind::Away},
      {"  /away", InputKind::Away},
      {"away", InputKind::Message},
      {"hello", InputKind::Message},
      {"/me waves", InputKind::Message},
  };
  for (const auto &r : rows) EXPECT_EQ(inputKind(QString::fromLatin1(r.typed)), r.kind) << r.typed;
}

TEST(EchoText, ShowsTheTextAsTypedWithOnlyBoldUnderlineAndItalicTaking) {
  // Tags match in either case and come out in lower case. A tag with an attribute is not taken as
  // formatting, so its brackets are escaped and it shows as plain text. The "ip;" mark also
  // matches at the end of a longer word, which is why "my zip;" keeps only its z.
  const struct {
    const char *typed;
    const char *echo;
  } rows[] = {
      {"plain words", "plain words"},
      {"a <b>bold</b> word", "a <b>bold</b> word"},
      {"<U>under</U>", "<u>under</u>"},
      {"<i>it</I>", "<i>it</i>"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"<b onclick='x'>no</b>", "&lt;b onclick='x'&gt;no</b>"},
      {"1 < 2 > 0", "1 &lt; 2 &gt; 0"},
      {"my zip;", "my z<i>IP Address</i>"},
      {"IP;", "<i>IP Address</i>"},
      {"a & b", "a & b"},
      {"two\nlines", "two\r\nlines"},
      {"kept\r\nbreak", "kept\r\nbreak"},
  };
  for (const auto &r : rows)
    EXPECT_EQ(EchoText(QString::fromLatin1(r.typed)).toStdString(), r.echo) << r.typed;
}

TEST(EchoText, AwayCommandsShowTheAddressMarkExactCaseOnly) {
  EXPECT_EQ(AwayEchoText("/away at &#ip now"), "/away at <i>IP Address</i> now");
  EXPECT_EQ(AwayEchoText("/away at &#IP"), "/away at &#IP");
  EXPECT_EQ(AwayEchoText("/away <b>x</b>"), "/away <b>x</b>");
}

// An existing pair must not gain a second carriage return: "a\r\nb" stays as it is, while a lone
// "\n" becomes "\r\n".
TEST(WireText, LineBreaksGoAsCarriageReturnLineFeed) {
  EXPECT_EQ(WireText("a\nb\n"), "a\r\nb\r\n");
  EXPECT_EQ(WireText("a\r\nb"), "a\r\nb");
  EXPECT_EQ(WireText("\n"), "\r\n");
  EXPECT_EQ(WireText("one: two"), "one: two");
}

// One sample per row: the length in the box, then the status after it and
// whether the partner is told.
TEST(TypingState, EachChangeIsReportedOnceAndTheLastLengthSurvivesAnEmptiedBox) {
  const struct {
    qsizetype length;
    OwnTyping status;
    bool report;
  } ticks[] = {
      {0, OwnTyping::Nothing, true},       // a new tab: "Nothing.." at the first tick
      {0, OwnTyping::Nothing, false},      // nothing changes, nothing is sent
      {3, OwnTyping::Typing, true},        //
      {5, OwnTyping::Typing, false},       // still typing: one report
      {5, OwnTyping::Entered, true},       // a pause with text
      {5, OwnTyping::Entered, false},      //
      {4, OwnTyping::BackSpacing, true},   //
      {2, OwnTyping::BackSpacing, false},  //
      {0, OwnTyping::Nothing, true},       // emptied by hand; 2 is still the length seen
      {1, OwnTyping::BackSpacing, true},   // so one character reads as shrinking
      {2, OwnTyping::Typing, true},        //
  };
  // One state runs through all the rows, so each result depends on the rows before it and the
  // order cannot be changed. A longer text reads as Typing, a shorter one as BackSpacing, and an
  // equal, non-empty one as Entered.
  TypingState state;
  // Unknown differs from what an empty box gives, so even a first sample of 0 counts as a change.
  EXPECT_EQ(state.status(), OwnTyping::Unknown);
  int row = 0;
  for (const auto &t : ticks) {
    EXPECT_EQ(state.sample(t.length), t.report) << "row " << row;
    EXPECT_EQ(state.status(), t.status) << "row " << row;
    ++row;
  }
}

TEST(TypingState, AfterASendTheEmptyBoxReportsNothing) {
  TypingState state;
  state.sample(8);
  // Sending forgets the length 8. If it were kept, the single character sampled below would read
  // as shrinking from 8 to 1, and so as BackSpacing.
  state.sent();
  EXPECT_TRUE(state.sample(0));
  EXPECT_EQ(state.status(), OwnTyping::Nothing);
  // Typing again grows from zero.
  EXPECT_TRUE(state.sample(1));
  EXPECT_EQ(state.status(), OwnTyping::Typing);
}

TEST(TypingState, TextsAndCodesOfEachStatus) {
  const struct {
    OwnTyping status;
    const char *text;
    out::TypingCode code;
  } rows[] = {
      {OwnTyping::Typing, "My Status: (Typing..)", out::TypingCode::Typing},
      {OwnTyping::BackSpacing, "My Status: (BackSpacing..)", out::TypingCode::BackSpacing},
      {OwnTyping::Nothing, "My Status: (Nothing..)", out::TypingCode::Nothing},
      {OwnTyping::Entered, "My Status: (Entered Text..)", out::TypingCode::Entered},
  };
  for (const auto &r : rows) {
    EXPECT_EQ(ownTypingText(r.status), QString::fromLatin1(r.text));
    EXPECT_EQ(typingCodeOf(r.status), r.code) << r.text;
  }
  EXPECT_EQ(ownTypingText(OwnTyping::Unknown), QStringLiteral("My Status: (Unknown?)"));
}

TEST(TypingSampler, TicksReadTheBoxAndSignalOnlyChanges) {
  qsizetype length = 0;
  // The callback holds a reference, so each tick sees the length the loop has just set.
  TypingSampler sampler([&length] { return length; });
  QList<OwnTyping> seen;
  QObject::connect(&sampler, &TypingSampler::statusChanged, [&seen](OwnTyping s) { seen.append(s); });
  for (qsizetype l : {0, 0, 4, 9, 9, 9}) {
    length = l;
    sampler.tick();
  }
  // Six ticks give three signals: 0 is Nothing, 4 is Typing and 9 still is, the second 9 is
  // Entered, and the repeats stay silent.
  EXPECT_EQ(seen, (QList<OwnTyping>{OwnTyping::Nothing, OwnTyping::Typing, OwnTyping::Entered}));
}
