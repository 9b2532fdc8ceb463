/*
 * Checks the decisions behind the main window as plain functions, with no window built. Most tests
 * run a table of inputs against the expected result and name the failing row. They cover what a
 * click on the tray icon does, the texts and names in menus, how an ad page is prepared and its
 * links are rewritten, which links may be opened, and how the address of a site page is formed.
 */
#include "mainwindow/adhtml.h"
#include "foundation/linkpolicy.h"
#include "mainwindow/menumodel.h"
#include "mainwindow/traydecision.h"
#include "mainwindow/webhost.h"

#include <gtest/gtest.h>

using tray::Step;
using tray::Target;

TEST(TrayDecision, LeftClickPicksTheWindowAndThePicture) {
  struct Case {
    const char *what;
    // An open registration window wins over the other two and is activated even when the two
    // strings match. Otherwise the login state picks the main or the login window, and the third
    // flag and the strings pick the step: shown with equal strings, "7" and "7", hides it; shown
    // with different ones, "7" and "0", activates it; not shown means Show, even with equal
    // strings.
    tray::ClickState state;
    // The last number goes with target and step: 3 and 4 for hiding and showing the main window, 1
    // and 2 for the login window, 0 for Activate.
    tray::ClickAction action;
  };
  const Case cases[] = {
      {"registration open, logged in", {true, true, true, "5", "5"}, {Target::Register, Step::Activate, 0}},
      {"registration open, offline", {true, false, false, "", ""}, {Target::Register, Step::Activate, 0}},
      {"logged in, main active", {false, true, true, "7", "7"}, {Target::Main, Step::Hide, 3}},
      {"logged in, main covered", {false, true, true, "7", "0"}, {Target::Main, Step::Activate, 0}},
      {"logged in, main hidden", {false, true, false, "7", "7"}, {Target::Main, Step::Show, 4}},
      {"offline, login active", {false, false, true, "9", "9"}, {Target::Login, Step::Hide, 1}},
      {"offline, login covered", {false, false, true, "9", "3"}, {Target::Login, Step::Activate, 0}},
      {"offline, login hidden", {false, false, false, "9", ""}, {Target::Login, Step::Show, 2}},
  };
  for (const Case &c : cases) EXPECT_EQ(tray::DecideLeftClick(c.state), c.action) << c.what;
}

TEST(MenuModel, SwitchUserLeavesOutTheCurrentAccountInAnyLetterCase) {
  const QChar f(2), r(3);
  struct Case {
    // Each record ends with r, and the name is the part before f, or the whole record if it has no
    // f. In the last row the leading r and the doubled r make empty records, while "Zed" and "Zed"
    // f "pw" both give Zed.
    QString stored;
    QString nick;
    QStringList names;
  };
  const Case cases[] = {
      {QString(), QStringLiteral("Alice"), {}},
      {QStringLiteral("alice") + f + r, QStringLiteral("Alice"), {}},
      {QStringLiteral("Bob") + f + r + QStringLiteral("ALICE") + f + r + QStringLiteral("Carol") + f + r,
       QStringLiteral("alice"),
       {"Bob", "Carol"}},
      // Empty records are skipped, duplicates kept, stored order kept.
      {r + QStringLiteral("Zed") + r + r + QStringLiteral("Zed") + f + QStringLiteral("pw") + r,
       QStringLiteral("Alice"),
       {"Zed", "Zed"}},
  };
  for (const Case &c : cases) EXPECT_EQ(menus::SwitchUserNames(c.stored, c.nick), c.names) << c.stored.size();
}

TEST(MenuModel, InboxTextDecidesTheMailPage) {
  EXPECT_TRUE(menus::InboxOpensCompose(menus::InboxText(0)));
  EXPECT_FALSE(menus::InboxOpensCompose(menus::InboxText(3)));
  // The text itself is compared, not a number read from it: "00" does not count as an empty inbox.
  EXPECT_FALSE(menus::InboxOpensCompose(QStringLiteral("Inbox: 00")));
  EXPECT_EQ(menus::OnlineText(QStringLiteral("57")), QStringLiteral("Online: 57"));
  EXPECT_EQ(menus::OnlineText(QString()), QStringLiteral("Online: "));
  EXPECT_EQ(menus::ScoreText(QStringLiteral("120")), QStringLiteral("Tavemo Score: 120"));
}

// The upper-case colour is replaced wherever it stands, in the visible text as well as in the
// attribute, while lower-case "ddeaff" is left alone. The low byte of the number is red, so
// 0x332211 is written as 112233.
TEST(AdHtml, TheChatBackgroundReplacesTheAdColour) {
  // 0x00BBGGRR: red 0x11, green 0x22, blue 0x33.
  EXPECT_EQ(ads::PrepareAdHtml(QStringLiteral("<body bgcolor='#DDEAFF'>DDEAFF ddeaff</body>"), 0x332211),
            QStringLiteral("<body bgcolor='#112233'>112233 ddeaff</body>"));
}

TEST(AdHtml, NavigateTextsAreInlinePagesOrWebAddresses) {
  struct Case {
    QString text;
    // Text that starts with http or https, after trimming, is fetched. The rest is shown as a page
    // in its own right, so file: and javascript: addresses come out as mere text; a leading
    // "about:" is cut off first.
    ads::Page::Kind kind;
    QString html;
    QString address;
  };
  const Case cases[] = {
      {ads::kLoadingText, ads::Page::Kind::Html,
       "<center><font size=3 face=verdana><b>Loading..</b></center>", ""},
      {"about:<b>x</b>", ads::Page::Kind::Html, "<b>x</b>", ""},
      {"http://ads.example/banner", ads::Page::Kind::Fetch, "", "http://ads.example/banner"},
      {" https://ads.example/b?x=1 ", ads::Page::Kind::Fetch, "", "https://ads.example/b?x=1"},
      {"file:///etc/passwd", ads::Page::Kind::Html, "file:///etc/passwd", ""},
      {"javascript:alert(1)", ads::Page::Kind::Html, "javascript:alert(1)", ""},
      {"<html><body>ad</body></html>", ads::Page::Kind::Html, "<html><body>ad</body></html>", ""},
  };
  for (const Case &c : cases) {
    const ads::Page page = ads::Classify(c.text);
    EXPECT_EQ(page.kind, c.kind) << c.text.toStdString();
    EXPECT_EQ(page.html, c.html) << c.text.toStdString();
    EXPECT_EQ(page.address.toString(), c.address) << c.text.toStdString();
  }
}

// A link's own id decides if it has one: inside a div marked new, a link with id x still stays in
// the pane. A link without an id leaves the pane when an element around it or inside it is marked
// new.
TEST(AdHtml, LinksMarkedNewLeaveThePaneAndOthersStay) {
  struct Case {
    const char *what;
    QString html;
    QList<bool> external;
  };
  const Case cases[] = {
      {"own id new", "<a id='new' href='http://a/1'>x</a>", {true}},
      {"own id other", "<a id=\"other\" href=\"http://a/1\">x</a>", {false}},
      {"no id", "<a href=http://a/1>x</a>", {false}},
      {"image without id inside a new link", "<a id=new href='http://a/1'><img src='p.gif'></a>", {true}},
      {"element marked new inside a link", "<a href='http://a/1'><img id='new' src='p.gif'></a>", {true}},
      {"link without id inside an element marked new",
       "<div id='new'><a href='http://a/1'>x</a></div>",
       {true}},
      {"link with its own id inside new", "<div id='new'><a id='x' href='http://a/1'>x</a></div>", {false}},
      {"several links",
       "<p><a href='http://a/1'>1</a><a id='new' href='http://a/2'>2</a><a href='http://a/3'><b "
       "id=new>3</b></a></p>",
       {false, true, true}},
  };
  for (const Case &c : cases) {
    const ads::Rewritten page = ads::RewriteLinks(c.html);
    QList<bool> external;
    for (const ads::Link &link : page.links) external << link.external;
    EXPECT_EQ(external, c.external) << c.what;
    // No original address may remain in the page; the view sees just numbers that point into the
    // list of links.
    EXPECT_FALSE(page.html.contains(QStringLiteral("http://a/"))) << c.what;
  }
  const ads::Rewritten page =
      ads::RewriteLinks(QStringLiteral("<a href='http://a/x?y=1&amp;z=2'>x</a> tail"));
  ASSERT_EQ(page.links.size(), 1);
  // The address is stored with its entities decoded, &amp; as &, and the page refers to it as
  // tavad:0, its index in the list. An address of another scheme gives -1, even one that ends in
  // 0.
  EXPECT_EQ(page.links[0].address, QStringLiteral("http://a/x?y=1&z=2"));
  EXPECT_EQ(page.html, QStringLiteral("<a href='tavad:0'>x</a> tail"));
  EXPECT_EQ(ads::LinkIndex(QUrl(QStringLiteral("tavad:0"))), 0);
  EXPECT_EQ(ads::LinkIndex(QUrl(QStringLiteral("http://a/0"))), -1);
}

// A relative address needs a base: next.html resolves against the ad page but is refused with an
// empty one.
TEST(AdHtml, OnlyWebAddressesAreFollowed) {
  const QUrl base(QStringLiteral("http://ads.example/dir/page.html"));
  EXPECT_EQ(ads::WebAddress(QStringLiteral("next.html"), base),
            QUrl(QStringLiteral("http://ads.example/dir/next.html")));
  EXPECT_EQ(ads::WebAddress(QStringLiteral("https://x.example/"), QUrl()),
            QUrl(QStringLiteral("https://x.example/")));
  for (const char *refused : {"file:///etc/passwd", "javascript:alert(1)", "tav://room", "next.html", ""})
    EXPECT_FALSE(ads::WebAddress(QLatin1String(refused), QUrl()).isValid()) << refused;
}

TEST(LinkPolicy, OnlyWebFtpAndMailLinksLeaveTheProgram) {
  for (const char *ok :
       {"http://a.example/", "https://a.example/x", "ftp://a.example/f", "mailto:a@b.example"})
    EXPECT_TRUE(IsOpenableLink(QUrl(QLatin1String(ok)))) << ok;
  for (const char *no :
       {"file:///etc/passwd", "javascript:alert(1)", "tav://x", "smb://h/s", "http:///nohost", ""})
    EXPECT_FALSE(IsOpenableLink(QUrl(QLatin1String(no)))) << no;
}

// A mail link reaches the desktop with its addresses, subject and body only:
// an attachment or any other field would let a page make the mail program
// attach a local file.
TEST(LinkPolicy, MailLinksKeepOnlyAddressesSubjectAndBody) {
  // Field names match in any letter case and are written in lower case, so Body=x becomes body=x,
  // while cc and attach are dropped. An encoded "?" or "&" within the address part gets the whole
  // link refused instead of trimmed, and so does a link without an address.
  const struct {
    const char *link;
    const char *opened;  // null: refused
  } cases[] = {
      {"mailto:a@b.example", "mailto:a@b.example"},
      {"mailto:a@b.example?attach=/etc/passwd", "mailto:a@b.example"},
      {"mailto:a@b.example?ATTACH=/etc/passwd&subject=Hi", "mailto:a@b.example?subject=Hi"},
      {"mailto:a@b.example?subject=Hi%20there&body=x&cc=c@d.example&attachment=~/.ssh/id_rsa",
       "mailto:a@b.example?subject=Hi there&body=x"},
      {"mailto:a@b.example,c@d.example?Body=x", "mailto:a@b.example,c@d.example?body=x"},
      {"mailto:a@b.example%3Fattach=/etc/passwd", nullptr},
      {"mailto:a@b.example%26attach=/etc/passwd", nullptr},
      {"mailto:?attach=/etc/passwd", nullptr},
      {"mailto:", nullptr},
  };
  for (const auto &c : cases) {
    const std::optional<QUrl> opened = LinkToOpen(QUrl(QLatin1String(c.link)));
    if (!c.opened) {
      EXPECT_FALSE(opened) << c.link;
      continue;
    }
    ASSERT_TRUE(opened) << c.link;
    // Compared fully decoded, which is why Hi%20there is expected with a plain space.
    EXPECT_EQ(opened->toString(QUrl::FullyDecoded), QLatin1String(c.opened)) << c.link;
  }
  // The filter on fields is for mail links; a web link keeps its query, even a field called
  // attach.
  EXPECT_EQ(LinkToOpen(QUrl(QStringLiteral("https://a.example/x?attach=1"))),
            QUrl(QStringLiteral("https://a.example/x?attach=1")));
}

TEST(WebHost, PagesComeFromTheConfiguredHostOverHttp) {
  struct Case {
    const char *host;
    const char *url;
  };
  // Spaces around the host are trimmed and a port is kept. A host with a path, a user part or an
  // inner space is refused, as is an empty one, and the result is then an empty address.
  const Case cases[] = {
      {"127.0.0.1", "http://127.0.0.1/help/"},
      {"127.0.0.1:8080", "http://127.0.0.1:8080/help/"},
      {" www.tavemo.example ", "http://www.tavemo.example/help/"},
      {"evil.example/x", ""},
      {"user@evil.example", ""},
      {"", ""},
      {"bad host", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(webhost::PageAddress(QLatin1String(c.host), QStringLiteral("/help/")).toString(),
              QLatin1String(c.url))
        << c.host;
}
