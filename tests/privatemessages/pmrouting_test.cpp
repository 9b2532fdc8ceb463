// Where incoming private messages, typing reports and direct-connection
// notices go, and how a conversation draws the member's attention.
#include "privatemessages/pmrouting.h"
#include "privatemessages/pmtabs.h"

#include <gtest/gtest.h>

namespace {
// One name is stored in lower case and one with a capital, so a match in any case needs both sides
// folded: lowering just the incoming nick would find "eve" but miss "Mallory".
const QStringList kIgnored{QStringLiteral("eve"), QStringLiteral("Mallory")};
}

// The ignore list is compared with the whole nick, so "Eve2" still gets a window although it
// begins with an ignored name. For an ignored sender the rooms setting makes no difference; for
// others it chooses between Rooms and Window.
TEST(IncomingText, IgnoredSendersInAnyCaseAreDroppedBeforeAnythingElse) {
  const struct {
    const char *nick;
    bool inRooms;
    TextRoute route;
  } rows[] = {
      {"Ann", false, TextRoute::Window},   {"Ann", true, TextRoute::Rooms},
      {"eve", false, TextRoute::Drop},     {"EVE", true, TextRoute::Drop},
      {"mallory", false, TextRoute::Drop}, {"Eve2", false, TextRoute::Window},
  };
  for (const auto &r : rows)
    EXPECT_EQ(routeIncomingText(QString::fromLatin1(r.nick), kIgnored, r.inRooms), r.route) << r.nick;
}

TEST(IncomingTyping, ShownOnlyInAWindowOnScreenAndNeverForIgnoredMembers) {
  EXPECT_TRUE(TypingShown("Ann", kIgnored, true));
  EXPECT_FALSE(TypingShown("Ann", kIgnored, false));
  EXPECT_FALSE(TypingShown("EvE", kIgnored, true));
}

TEST(IncomingNotice, NothingFromAnIgnoredMemberWhateverTheCode) {
  for (const char *code : {"1", "2", "3", "4", "5"}) {
    in::DirectNotice n;
    n.nick = QStringLiteral("Eve");
    n.code = QString::fromLatin1(code);
    n.argument = QStringLiteral("2001");
    n.peerAddress = QStringLiteral("10.0.0.9:2001");
    EXPECT_EQ(routePmNotice(n, kIgnored).action, NoticeRoute::Action::None) << code;
    // The same notice is tried again with just the nick changed. This shows that each code does
    // lead to an action, so the None above comes from the ignore list and not from an unknown
    // code.
    n.nick = QStringLiteral("Ann");
    EXPECT_NE(routePmNotice(n, kIgnored).action, NoticeRoute::Action::None) << code;
  }
}

TEST(IncomingPath, ThreePathsAndCancelsOnlyForAShownConversation) {
  using K = IncomingPm::Kind;
  // In a visible window a found conversation is marked even when the window is full. In a hidden
  // one it still counts against the limit check: with full set, a message for a found nick gives
  // OpenHidden, but for a new nick Refuse. A cancel that has no shown conversation is dropped,
  // never refused, so it raises no complaint about a full window.
  const struct {
    bool visible, found, full;
    K kind;
    IncomingPath path;
  } rows[] = {
      {true, true, false, K::Message, IncomingPath::MarkExisting},
      {true, true, false, K::Offer, IncomingPath::MarkExisting},
      {true, true, false, K::Cancel, IncomingPath::MarkExisting},
      {true, false, false, K::Message, IncomingPath::AddTab},
      {true, false, false, K::Offer, IncomingPath::AddTab},
      {true, false, false, K::Cancel, IncomingPath::Drop},
      {false, false, false, K::Message, IncomingPath::OpenHidden},
      {false, false, false, K::Offer, IncomingPath::OpenHidden},
      {false, false, false, K::Cancel, IncomingPath::Drop},
      {false, true, false, K::Cancel, IncomingPath::Drop},
      // A full window takes no new nick, but its conversations go on.
      {true, true, true, K::Message, IncomingPath::MarkExisting},
      {true, true, true, K::Offer, IncomingPath::MarkExisting},
      {true, true, true, K::Cancel, IncomingPath::MarkExisting},
      {true, false, true, K::Message, IncomingPath::Refuse},
      {true, false, true, K::Offer, IncomingPath::Refuse},
      {true, false, true, K::Cancel, IncomingPath::Drop},
      {false, true, true, K::Message, IncomingPath::OpenHidden},
      {false, false, true, K::Message, IncomingPath::Refuse},
      {false, false, true, K::Cancel, IncomingPath::Drop},
  };
  for (const auto &r : rows)
    EXPECT_EQ(incomingPath(r.visible, r.found, r.full, r.kind), r.path)
        << r.visible << r.found << r.full << static_cast<int>(r.kind);
}

// The entry and the box name the nick, say why and what to do; the
// message's text goes into its entry as it came.
TEST(IncomingPath, ARefusalNamesTheNickTheTextAndWhy) {
  const QString why = QStringLiteral("100 private conversations open");
  const QString what = QStringLiteral("Close a conversation to talk with more members.");
  // The nick and the text carry "%1" and "%2" on purpose. If the parts were filled in by chained
  // arg() calls, a marker inside an inserted nick would be replaced by the next value, and the
  // member would read a garbled name or text.
  const QString message = RefusedConversationText(
      QStringLiteral("Ann%1"), {IncomingPm::Kind::Message, QStringLiteral("hi %2 <b>"), {}});
  EXPECT_TRUE(message.contains(QStringLiteral("from Ann%1 "))) << message.toStdString();
  // Matching at the end shows that the message's text comes last and that its "<b>" is neither
  // escaped nor removed.
  EXPECT_TRUE(message.endsWith(QStringLiteral("Ann%1 wrote: hi %2 <b>"))) << message.toStdString();
  const QString offer = RefusedConversationText(QStringLiteral("Bob"),
                                                {IncomingPm::Kind::Offer, {}, QStringLiteral("10.0.0.1")});
  EXPECT_TRUE(offer.contains(QStringLiteral("direct link offered by Bob "))) << offer.toStdString();
  const QString box = TooManyConversationsText(QStringLiteral("Carol"));
  EXPECT_TRUE(box.contains(QStringLiteral("with Carol "))) << box.toStdString();
  // All three texts must give the same reason and the same advice, whichever way the conversation
  // was refused.
  for (const QString &text : {message, offer, box}) {
    EXPECT_TRUE(text.contains(why)) << text.toStdString();
    EXPECT_TRUE(text.contains(what)) << text.toStdString();
  }
}

TEST(UnreadMark, AnUnselectedTabIsMarkedTheSelectedOneOnlyOutOfSight) {
  // The four flags of a mark are given by position. The third one tells the cases apart: it is set
  // for an unselected tab and stays clear when the selected tab is merely out of sight, that is,
  // minimised or in an inactive window.
  const struct {
    bool selected, minimised, active;
    UnreadMark mark;
  } rows[] = {
      {false, false, true, {true, true, true, true}},    {false, true, false, {true, true, true, true}},
      {true, true, true, {true, true, false, true}},     {true, false, false, {true, true, false, true}},
      {true, false, true, {false, false, false, false}},
  };
  for (const auto &r : rows)
    EXPECT_EQ(unreadMark(r.selected, r.minimised, r.active), r.mark) << r.selected << r.minimised << r.active;
}

// Both functions leave a caption alone that is already in the wanted form, so a second unread
// message does not pile up "* * " and a caption without the mark loses nothing.
TEST(UnreadMark, ThePrefixIsAddedOnceAndRemovedWhole) {
  EXPECT_EQ(withUnreadPrefix("Private Messages: (2)"), "* Private Messages: (2)");
  EXPECT_EQ(withUnreadPrefix("* Private Messages: (2)"), "* Private Messages: (2)");
  EXPECT_EQ(withoutUnreadPrefix("* Private Messages: (2)"), "Private Messages: (2)");
  EXPECT_EQ(withoutUnreadPrefix("Private Messages: (2)"), "Private Messages: (2)");
}

TEST(PeerTyping, OnlyAReadTabThatIsNotSelectedShowsTyping) {
  using namespace TabIcon;
  // Typing replaces the read picture only. An unread tab keeps its picture, since the typing one
  // would hide that a message is waiting, and the selected tab keeps whatever it has.
  const struct {
    bool selected;
    int image, after;
  } rows[] = {{false, kRead, kTyping},     {false, kUnread, kUnread}, {false, kTyping, kTyping},
              {false, kCurrent, kCurrent}, {true, kRead, kRead},      {true, kCurrent, kCurrent}};
  for (const auto &r : rows) EXPECT_EQ(peerTypingImage(r.selected, r.image), r.after);
}
