/*
 * Checks the pure mappings behind the link toolbar: states to words and back, a pair of states to
 * the look of the buttons, and a socket state number to the status text. The words must survive
 * the round trip exactly, since a state is also looked up from its word. The look is computed from
 * its three arguments alone, so each row is a full case by itself and the order of rows does not
 * matter.
 */
#include "directconnect/toolbarlook.h"
#include "directconnect/linkstate.h"

#include <gtest/gtest.h>

namespace {
using LS = LinkState;
using TS = TransferState;
}  // namespace

TEST(LinkWords, EveryStateHasItsWordAndBack) {
  // Link words are lower case and transfer words are not, so "connect" and "Connect" belong to
  // different sets.
  const struct {
    LS state;
    const char *word;
  } links[] = {{LS::Connect, "connect"},
               {LS::Cancel, "cancel"},
               {LS::Accept, "accept"},
               {LS::Accepting, "accepting"},
               {LS::Close, "close"}};
  for (const auto &r : links) {
    EXPECT_EQ(linkStateWord(r.state), r.word);
    EXPECT_EQ(linkStateFromWord(r.word), r.state);
  }
  // The three abort states differ only in their number of dots, one to three, so a lookup that
  // trimmed or ignored dots could not tell them apart.
  const struct {
    TS state;
    const char *word;
  } transfers[] = {{TS::Connect, "Connect"},         {TS::Requesting, "Requesting.."},
                   {TS::Accept, "Accept"},           {TS::AcceptBlink, "*Accept*"},
                   {TS::Accepting, "Accepting.."},   {TS::SendFile, "Send File"},
                   {TS::Sending, "Sending.."},       {TS::AbortClicked, "Aborting."},
                   {TS::AbortStopped, "Aborting.."}, {TS::AbortFinishing, "Aborting..."}};
  for (const auto &r : transfers) {
    EXPECT_EQ(transferStateWord(r.state), r.word);
    EXPECT_EQ(transferStateFromWord(r.word), r.state);
  }
  // Words compare exactly.
  EXPECT_FALSE(linkStateFromWord("Connect"));
  // A word that matches no state gives an empty result, not some default state. Case counts here,
  // and four dots are one more than the longest abort word has.
  EXPECT_FALSE(transferStateFromWord("send file"));
  EXPECT_FALSE(transferStateFromWord("Aborting...."));
}

TEST(ToolbarLook, FollowsTheStateAlone) {
  const QString share = "- Connect to Share Files/Pictures..";
  const QString send = "- Connect to Send Files/Pictures..";
  // The idle wording shows only in the rows where both states are Connect. AcceptBlink differs
  // from Accept in the link picture alone, 7 against 3. Once the link state is Close, the link
  // text is empty and both flags change over, and the last number then follows the transfer: 4
  // when ready, 5 while sending, 6 for each abort state.
  const struct {
    LS link;
    TS transfer;
    IdleWording idle;
    ToolbarLook look;
  } rows[] = {
      {LS::Connect, TS::Connect, IdleWording::Share, {2, share, true, false, 4}},
      {LS::Connect, TS::Connect, IdleWording::Send, {2, send, true, false, 4}},
      {LS::Accept, TS::Accept, IdleWording::Send, {3, "- Accept Direct Connection..", true, false, 4}},
      {LS::Accept, TS::AcceptBlink, IdleWording::Send, {7, "- Accept Direct Connection..", true, false, 4}},
      {LS::Cancel, TS::Requesting, IdleWording::Send, {3, "- Cancel Direct Connection..", true, false, 4}},
      {LS::Accepting, TS::Accepting, IdleWording::Share, {3, "- Abort Direct Connection..", true, false, 4}},
      {LS::Close, TS::SendFile, IdleWording::Share, {1, "", false, true, 4}},
      {LS::Close, TS::Sending, IdleWording::Send, {1, "", false, true, 5}},
      {LS::Close, TS::AbortClicked, IdleWording::Send, {1, "", false, true, 6}},
      {LS::Close, TS::AbortStopped, IdleWording::Send, {1, "", false, true, 6}},
      {LS::Close, TS::AbortFinishing, IdleWording::Send, {1, "", false, true, 6}},
  };
  for (const auto &r : rows) {
    // The whole look is compared, flags included, but the message prints only the pictures and the
    // text; a failure whose printed values look right lies in the flags.
    const ToolbarLook got = toolbarLook(r.link, r.transfer, r.idle);
    EXPECT_EQ(got, r.look) << linkStateWord(r.link).toStdString() << " / "
                           << transferStateWord(r.transfer).toStdString() << ": picture " << got.linkPicture
                           << " text " << got.linkText.toStdString() << " send " << got.sendPicture;
  }
}

// The state is a plain int, so numbers outside 0 to 9 can arrive; 10 and -1 give the bare "Status:
// " prefix. The port appears only while listening, connecting and connected.
TEST(LinkStatusText, NamesEverySocketStateWithTheOwnPort) {
  const struct {
    int state;
    const char *text;
  } rows[] = {
      {0, "Status: Connection Closed"},
      {1, "Status: Connection in Use"},
      {2, "Status: Listening: (2000)"},
      {3, "Status: Connection Pending"},
      {4, "Status: Resolving.."},
      {5, "Status: Host Resolved"},
      {6, "Status: Connecting (2000)"},
      {7, "Status: Connected! (2000)"},
      {8, "Status: Server Closed"},
      {9, "Status: Error!"},
      {10, "Status: "},
      {-1, "Status: "},
  };
  for (const auto &r : rows) EXPECT_EQ(linkStatusText(r.state, 2000), r.text) << r.state;
}
