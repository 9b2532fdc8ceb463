/*
 * Checks how a link in a chat view is written as an href and read back, and what a click on it
 * then does. An id and an address go through ViewLink::href, and both fromHref and fromUrl must
 * return the same pair. Addresses written elsewhere come back with an empty id. The room, private
 * message and game views then map that pair to a LinkAction, so the same link can act differently
 * in each.
 */
#include "rooms/viewlink.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ViewLink; a failed comparison then prints the id and address in readable form.
void PrintTo(const ViewLink &link, std::ostream *os) {
  *os << '{' << link.id.toStdString() << ", " << link.target.toStdString() << '}';
}

TEST(ViewLink, OurAnchorsCarryTheirIdAndAddressThroughTheView) {
  // Characters that URL parsing could change: an unescaped '#' would start a fragment, and the
  // literal "%20" in the file name must come back as three characters, not as a space.
  const QString targets[] = {QStringLiteral("http://10.0.0.1:5680"),
                             QStringLiteral("file:///home/ann/downloaded/my pic's #1%20.png"),
                             QStringLiteral("tav://Two%20Words/"), QStringLiteral("ünï/code?x=1&y='2'"),
                             QString()};
  for (const QString &id :
       {ViewLinkId::Join, ViewLinkId::Radio, ViewLinkId::Nick, ViewLinkId::File, ViewLinkId::Image}) {
    for (const QString &target : targets) {
      const QString href = ViewLink::href(id, target);
      const ViewLink expected{id, target};
      EXPECT_EQ(ViewLink::fromHref(href), expected) << href.toStdString();
      // A click reports the address as Qt parsed it.
      EXPECT_EQ(ViewLink::fromUrl(QUrl(href)), expected) << href.toStdString();
    }
  }
}

TEST(ViewLink, OutsideLinksHaveNoId) {
  EXPECT_EQ(ViewLink::fromHref(QStringLiteral("tav://Lobby")), (ViewLink{{}, QStringLiteral("tav://Lobby")}));
  EXPECT_EQ(ViewLink::fromUrl(QUrl(QStringLiteral("http://a.example/x"))),
            (ViewLink{{}, QStringLiteral("http://a.example/x")}));
  // Only the ids our builders write count.
  EXPECT_TRUE(ViewLink::fromHref(QStringLiteral("tavlink:evil/x")).isNull());
  // With no slash after the word the result is a null link, while an empty address written by href
  // still keeps its id.
  EXPECT_TRUE(ViewLink::fromHref(QStringLiteral("tavlink:file")).isNull());
}

TEST(ViewLink, EachViewDecidesWhatAClickDoesByTheId) {
  const ViewLink radio{ViewLinkId::Radio, QStringLiteral("http://1.2.3.4:5680")};
  const ViewLink join{ViewLinkId::Join, QStringLiteral("tav://Lobby")};
  const ViewLink nick{ViewLinkId::Nick, QStringLiteral("http://x/")};
  const ViewLink file{ViewLinkId::File, QStringLiteral("file:///home/a/downloaded/f.txt")};
  const ViewLink image{ViewLinkId::Image, QStringLiteral("file:///home/a/downloaded/p.png")};
  const ViewLink web{{}, QStringLiteral("http://a.example/")};
  const ViewLink room{{}, QStringLiteral("tav://Games")};
  const ViewLink none;
  const struct {
    ViewLink link;
    // The expected action in each view, in the order the rows below fill them.
    LinkAction room, pm, game;
  } cases[] = {
      {radio, LinkAction::PlayRadio, LinkAction::OpenOutside, LinkAction::OpenOutside},
      {join, LinkAction::JoinRoom, LinkAction::JoinRoom, LinkAction::JoinRoom},
      {nick, LinkAction::Nothing, LinkAction::OpenOutside, LinkAction::OpenOutside},
      {file, LinkAction::Nothing, LinkAction::OpenFile, LinkAction::OpenOutside},
      {image, LinkAction::Nothing, LinkAction::OpenFile, LinkAction::OpenOutside},
      {web, LinkAction::OpenOutside, LinkAction::OpenOutside, LinkAction::OpenOutside},
      {room, LinkAction::JoinRoom, LinkAction::JoinRoom, LinkAction::JoinRoom},
      {none, LinkAction::Nothing, LinkAction::Nothing, LinkAction::Nothing},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(RoomLinkAction(c.link), c.room) << c.link.target.toStdString();
    EXPECT_EQ(PmLinkAction(c.link), c.pm) << c.link.target.toStdString();
    EXPECT_EQ(GameLinkAction(c.link), c.game) << c.link.target.toStdString();
  }
}

TEST(ViewLink, RoomNamesAndToolTips) {
  EXPECT_EQ(JoinRoomName(QStringLiteral("tav://Two%20Words/")), QStringLiteral("Two Words"));
  EXPECT_EQ(JoinRoomName(QStringLiteral("tav://")), QString());
  // The tool tip drops only the scheme, keeping the escape and final slash that JoinRoomName
  // decodes and removes.
  EXPECT_EQ(RoomViewToolTip({ViewLinkId::Join, QStringLiteral("tav://Two%20Words/")}),
            QStringLiteral("Two%20Words/"));
  EXPECT_EQ(RoomViewToolTip({}), QStringLiteral("Chat Window"));
}
