/*
 * Checks the rules behind the mail, away, profile and member search features without opening a
 * window. Server text is parsed into records, the records are put through an inbox or a rule
 * function, and the outcome is compared with exact text, counts or ids. For the inbox, add() tells
 * how many mails were new and kept, remove() how many rows a deletion took, and both can name the
 * ids that went. Several tests keep one inbox through a run of steps, so their later expectations
 * depend on the earlier ones.
 */
#include "connection/inmail.h"
#include "connection/inprivate.h"
#include "foundation/listfiles.h"
#include "mainwindow/awayrules.h"
#include "mainwindow/mailinbox.h"
#include "mainwindow/profilerules.h"
#include "mainwindow/searchrules.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

const QChar f1(1), f2(2);

// The arguments come as sender, date, subject, body, but the record holds the body before the
// subject. A date that does not parse leaves an empty sort key instead of failing.
in::MailRecord mailOf(const char *sender, const char *date, const char *subject, const char *body = "hi") {
  return {QString::fromLatin1(sender), QString::fromLatin1(date), QString::fromLatin1(body),
          QString::fromLatin1(subject), in::MailSortKey(QString::fromLatin1(date)).value_or(QString())};
}

// A row gives sender, subject and body joined by slashes, for example Ann/Hello/hi. Comparing the
// list checks the order of the rows as well as their content.
QStringList senders(const MailInbox &inbox) {
  QStringList out;
  for (const auto &r : inbox.rows()) out << r.sender() + u'/' + r.subject() + u'/' + r.body();
  return out;
}

}  // namespace

TEST(MailRecords, InboxListSplitsRecordsAndKeepsCode1InTheSubject) {
  // The literals are cut after each \x01 because a hex escape takes in the hex digits that follow:
  // \x01 joined to 1/2/2004 would be read as \x011.
  const QByteArray payload = QByteArray(
                                 "Ann\x01"
                                 "1/2/2004 - 12:30:00 AM\x01"
                                 "line<br>two\x01"
                                 "Hi\x01"
                                 "there\x02") +
                             "  \x02" +
                             "Bob\x01"
                             "3/7/2004 - 1:05:09 PM\x01"
                             "b\x01"
                             "Re: x\x02";
  const auto m = in::MailInboxList::parse(payload);
  ASSERT_TRUE(m.value);
  ASSERT_EQ(m.value->mails.size(), 2) << "a blank record is skipped";
  EXPECT_EQ(m.value->mails[0].subject, QStringLiteral("Hi") + f1 + "there");
  EXPECT_EQ(m.value->mails[0].body, QStringLiteral("line<br>two"));
  EXPECT_EQ(m.value->mails[0].sortKey, QStringLiteral("20040102003000"));
  EXPECT_EQ(m.value->mails[1].sortKey, QStringLiteral("20040307130509"));
}

TEST(MailRecords, DateKeyOrdersMidnightAndNoonInTimeOrder) {
  const struct {
    const char *date;
    const char *key;
  } cases[] = {
      {"1/2/2004 - 12:05:00 AM", "20040102000500"},  // five past midnight is hour 00
      {"1/2/2004 - 1:05:00 AM", "20040102010500"},    {"1/2/2004 - 11:59:59 AM", "20040102115959"},
      {"1/2/2004 - 12:05:00 PM", "20040102120500"},  // five past noon is hour 12
      {"1/2/2004 - 1:05:00 PM", "20040102130500"},    {"1/2/2004 - 11:59:59 PM", "20040102235959"},
      {"12/31/2004 - 09:00:00 PM", "20041231210000"},
  };
  QString previous;
  // The cases stand in time order, so comparing a key with the one before it checks the ordering
  // too. The first has no predecessor and skips that step.
  for (const auto &c : cases) {
    const auto key = in::MailSortKey(QString::fromLatin1(c.date));
    ASSERT_TRUE(key) << c.date;
    EXPECT_EQ(*key, QString::fromLatin1(c.key)) << c.date;
    if (!previous.isEmpty()) {
      EXPECT_TRUE(mail::KeyBefore(previous, *key)) << c.date;
    }
    previous = *key;
  }
  // A year of three digits makes a key of 13 characters. Plain text order would put 9 after 2, so
  // the length has to count before the digits.
  EXPECT_TRUE(mail::KeyBefore(QStringLiteral("9990101000000"), QStringLiteral("20040101000000")))
      << "a shorter key is an earlier year";
  for (const char *bad :
       {"1/2/2004 12:05:00 PM", "1/2 - 12:05:00 PM", "1/2/2004 - 12:05 PM", "1/2/2004 - x:05:00 PM"})
    EXPECT_FALSE(in::MailSortKey(QString::fromLatin1(bad))) << bad;
}

TEST(MailRecords, InboxAddsEachMailOnceAndPrunesOneRowPerRecord) {
  MailInbox inbox;
  const auto a = mailOf("Ann", "1/2/2004 - 1:00:00 PM", "Hello");
  const auto aOtherBody = mailOf("Ann", "1/2/2004 - 1:00:00 PM", "Hello", "other");
  const auto b = mailOf("Bob", "1/3/2004 - 1:00:00 PM", "Lunch");
  EXPECT_EQ(inbox.add({a, a, b}), 2) << "a record earlier in the same list counts";
  EXPECT_EQ(inbox.add({b, a}), 0) << "the full list after an arrival adds nothing";
  EXPECT_EQ(inbox.add({aOtherBody}), 1) << "a different body is another mail";
  EXPECT_EQ(senders(inbox), (QStringList{"Ann/Hello/hi", "Bob/Lunch/hi", "Ann/Hello/other"}));

  struct Case {
    const char *what;
    QList<in::MailInboxPruned::Deleted> deleted;
    int removed;
    QStringList left;
  };
  // The cases run on one inbox and build on each other. The first shows that the subject is
  // matched with its case. In the second a deletion names no body, so the earlier listed Ann row
  // goes and the other is left for the third.
  const Case cases[] = {
      {"no such mail",
       {{"Ann", "1/2/2004 - 1:00:00 PM", "hello"}},
       0,
       {"Ann/Hello/hi", "Bob/Lunch/hi", "Ann/Hello/other"}},
      {"two rows match: the first goes",
       {{"Ann", "1/2/2004 - 1:00:00 PM", "Hello"}},
       1,
       {"Bob/Lunch/hi", "Ann/Hello/other"}},
      {"two records, two rows",
       {{"Ann", "1/2/2004 - 1:00:00 PM", "Hello"}, {"Bob", "1/3/2004 - 1:00:00 PM", "Lunch"}},
       2,
       {}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(inbox.remove(c.deleted), c.removed) << c.what;
    EXPECT_EQ(senders(inbox), c.left) << c.what;
  }
}

// The inbox keeps its mails packed: each field comes back as listed, and
// mails whose fields only split the same letters differently stay apart.
TEST(MailRecords, TheInboxGivesBackEachFieldAsListed) {
  MailInbox inbox;
  // Body and subject join to abc in both mails, ab with c and a with bc. The equal sender, date
  // and key leave the field boundary as the one difference.
  const in::MailRecord a{"Ann", "1/2/2004 - 1:00:00 PM", "ab", "c", "k"};
  const in::MailRecord b{"Ann", "1/2/2004 - 1:00:00 PM", "a", "bc", "k"};
  const in::MailRecord c{QString::fromUtf8("Zo\u00eb \u20ac"), "", QString::fromUtf8("\u65e5\u672c <br>"), "",
                         "k2"};
  EXPECT_EQ(inbox.add({a, b, c}), 3);
  ASSERT_EQ(inbox.count(), 3);
  for (const auto &[row, listed] : {std::pair{0, a}, std::pair{1, b}, std::pair{2, c}}) {
    const in::MailRecord kept = inbox.rows()[row].record();
    EXPECT_EQ(kept.sender, listed.sender) << row;
    EXPECT_EQ(kept.date, listed.date) << row;
    EXPECT_EQ(kept.body, listed.body) << row;
    EXPECT_EQ(kept.subject, listed.subject) << row;
    EXPECT_EQ(kept.sortKey, listed.sortKey) << row;
  }
  EXPECT_EQ(inbox.remove({{"Ann", "1/2/2004 - 1:00:00 PM", "bc"}}), 1) << "the deletion names b's subject";
  EXPECT_EQ(senders(inbox), (QStringList{"Ann/c/ab", QString::fromUtf8("Zo\u00eb \u20ac//\u65e5\u672c <br>")}));
}

// Mails that a deletion cannot tell apart go in the order they were listed,
// also after rows went and came back.
TEST(MailRecords, PruningTakesTheFirstListedOfMailsThatLookAlike) {
  const char *date = "1/2/2004 - 1:00:00 PM";
  const auto one = mailOf("Ann", date, "Hi", "one");
  const auto two = mailOf("Ann", date, "Hi", "two");
  const auto three = mailOf("Ann", date, "Hi", "three");
  const auto bob = mailOf("Bob", date, "Hi");
  const in::MailInboxPruned::Deleted ann{"Ann", date, "Hi"};
  MailInbox inbox;
  ASSERT_EQ(inbox.add({one, bob, two, three}), 4);
  const quint64 firstId = inbox.rows().first().id;

  QList<quint64> gone;
  // A deletion names sender, date and subject, which the three Ann mails share, so list order
  // decides: two equal records take one and two. The removed ids go into the list, and find()
  // gives null for them from then on.
  EXPECT_EQ(inbox.remove({ann, ann}, &gone), 2);
  EXPECT_EQ(senders(inbox), (QStringList{"Bob/Hi/hi", "Ann/Hi/three"}));
  EXPECT_EQ(gone.size(), 2);
  EXPECT_TRUE(gone.contains(firstId));
  for (quint64 id : gone) EXPECT_EQ(inbox.find(id), nullptr);
  ASSERT_NE(inbox.find(inbox.rows().last().id), nullptr);
  EXPECT_EQ(inbox.find(inbox.rows().last().id)->body(), QStringLiteral("three"));

  // The returning mail goes to the end of the rows: Bob, three, one. That is why the next deletion
  // takes three and not one.
  EXPECT_EQ(inbox.add({one, three}), 1) << "a deleted mail listed again is new; a kept one is not";
  EXPECT_EQ(inbox.remove({ann}), 1);
  EXPECT_EQ(senders(inbox), (QStringList{"Bob/Hi/hi", "Ann/Hi/one"})) << "the row listed first goes";
  EXPECT_EQ(inbox.remove({ann, ann}), 1) << "no row is left for the second record";
  EXPECT_EQ(senders(inbox), QStringList{"Bob/Hi/hi"});
  inbox.clear();
  EXPECT_EQ(inbox.add({one, bob}), 2) << "nothing is listed after the inbox is emptied";
}

// Mail n of a long inbox: each n its own date, a later n a later date.
in::MailRecord numberedMail(int n, const QString &body = QStringLiteral("hi")) {
  // The fields run like a counter: 60 minutes, 11 hours, 28 days, then the month. Hour 12 is left
  // out because 12 PM comes before 1 PM. For n = 100000 the date is 6/12/2004 - 6:40:00 PM. From n
  // = 221760 on the month would pass 12.
  const QString date = QStringLiteral("%1/%2/2004 - %3:%4:00 PM")
                           .arg(n / (660 * 28) + 1)
                           .arg(n / 660 % 28 + 1)
                           .arg(n / 60 % 11 + 1)
                           .arg(n % 60, 2, 10, QLatin1Char('0'));
  return {QStringLiteral("Ann"), date, body, QStringLiteral("mail %1").arg(n),
          in::MailSortKey(date).value_or(QString())};
}

// Listings that together bring more than the inbox keeps, each mixing old
// and new mails: what stays is the newest kMostMails of all, whatever came
// when, and the mails let go are named.
TEST(MailRecords, TheInboxKeepsItsNewestMailsAcrossListings) {
  constexpr int kListings = 4, kEach = 2000;
  static_assert(kListings * kEach > MailInbox::kMostMails + kEach);
  MailInbox inbox;
  // With 5000 kept, two listings fit, the third brings the total to 6000 and drops 1000, and the
  // fourth finds the inbox full and drops as many as it brings.
  const int letGoPer[kListings] = {0, 0, 1000, 2000};
  QSet<quint64> letGoIds;
  for (int l = 0; l < kListings; ++l) {
    QList<in::MailRecord> listing;
    // Listing 0 holds 3, 7, 11 and so on, listing 3 holds 0, 4, 8. The listings interleave, so a
    // number comes up once in total and the mails to drop are spread over old and new listings.
    for (int i = 0; i < kEach; ++i) listing << numberedMail(i * kListings + (kListings - 1 - l));
    QList<quint64> letGo;
    inbox.add(listing, &letGo);
    EXPECT_EQ(letGo.size(), letGoPer[l]) << "listing " << l;
    for (quint64 id : std::as_const(letGo)) EXPECT_EQ(inbox.find(id), nullptr);
    letGoIds.unite(QSet<quint64>(letGo.cbegin(), letGo.cend()));
    EXPECT_LE(inbox.count(), MailInbox::kMostMails);
  }
  ASSERT_EQ(inbox.count(), MailInbox::kMostMails);
  EXPECT_EQ(letGoIds.size(), kListings * kEach - MailInbox::kMostMails);
  QSet<QString> kept;
  for (const auto &r : inbox.rows()) kept.insert(r.subject());
  // Kept must be exactly the numbers from 3000 to 7999, whichever listing brought them.
  for (int n = 0; n < kListings * kEach; ++n)
    ASSERT_EQ(kept.contains(QStringLiteral("mail %1").arg(n)), n >= kListings * kEach - MailInbox::kMostMails)
        << n;

  // A mail let go and listed again is older than all the inbox keeps: it
  // goes again at once, and nothing else moves.
  QList<quint64> letGo;
  // The result counts mails that stayed, so it is 0 here, and the mail itself is the one named in
  // letGo.
  EXPECT_EQ(inbox.add({numberedMail(0)}, &letGo), 0);
  EXPECT_EQ(letGo.size(), 1);
  EXPECT_EQ(inbox.count(), MailInbox::kMostMails);
  // A newer one takes the place of the oldest kept; deletions still find their rows.
  EXPECT_EQ(inbox.add({numberedMail(100000)}, &letGo), 1);
  // One and not two: add() leaves just the mails of this call in the list, replacing those of the
  // call before.
  EXPECT_EQ(letGo.size(), 1);
  EXPECT_EQ(inbox.find(letGo[0]), nullptr);
  const auto newest = numberedMail(100000);
  EXPECT_EQ(inbox.remove({{newest.sender, newest.date, newest.subject}}), 1);
  EXPECT_EQ(inbox.count(), MailInbox::kMostMails - 1);
}

// Long mails fill the inbox's characters before its count: the oldest go
// until the rest fit, and a mail too long to fit alone is not kept at all.
TEST(MailRecords, TheInboxKeepsNoMoreCharactersThanItsBound) {
  // Four bodies of a quarter each use up about the whole bound, and sender, date, subject and key
  // come on top. So three of these mails fit, and of the six 3, 4 and 5 remain.
  const QString long_(MailInbox::kMostText / 4, u'x');
  MailInbox inbox;
  QList<in::MailRecord> listing;
  for (int n = 0; n < 6; ++n) listing << numberedMail(n, long_);
  QList<quint64> letGo;
  EXPECT_EQ(inbox.add(listing, &letGo), 3);
  EXPECT_EQ(letGo.size(), 3);
  EXPECT_LE(inbox.text(), MailInbox::kMostText);
  EXPECT_EQ(senders(inbox).size(), 3);
  EXPECT_EQ(inbox.rows().first().subject(), QStringLiteral("mail 3"));

  // The body alone uses up the bound, so the other fields push the mail over it. The three kept
  // mails go first, then this one, which makes four.
  EXPECT_EQ(inbox.add({numberedMail(9, QString(MailInbox::kMostText, u'y'))}, &letGo), 0);
  EXPECT_EQ(inbox.count(), 0) << "the oldest go first, and then the mail itself";
  EXPECT_EQ(letGo.size(), 4);
  EXPECT_EQ(inbox.text(), 0);
  const in::MailRecord small = numberedMail(10);
  EXPECT_EQ(inbox.add({small}), 1);
  EXPECT_EQ(inbox.text(), small.sender.size() + small.date.size() + small.body.size() + small.subject.size() +
                              small.sortKey.size());
}

TEST(MailRecords, PrunedListAndTheDeletionRecordMatch) {
  const auto a = mailOf("Ann", "1/2/2004 - 1:00:00 PM", "Hello");
  // The reference goes out through our own message builder and comes back through the parser for
  // the server's list, so this fails if the two formats drift apart.
  const out::MailRef ref = MailInbox::refOf(a);
  const OutMessage sent = out::MailDelete({ref});
  const auto pruned = in::MailInboxPruned::parse(sent.payload);
  ASSERT_TRUE(pruned.value);
  MailInbox inbox;
  inbox.add({a});
  EXPECT_EQ(inbox.remove(pruned.value->mails), 1) << "the server's echo of our deletion removes the row";
}

TEST(MailRules, RecipientsSubjectsAndTheSendButton) {
  // A comma switches the rule: with one, the parts are trimmed, empty ones dropped and repeats
  // removed whatever their case, the first spelling staying. Without one the text is a single name
  // kept with its spaces, though blank text gives no recipient.
  const struct {
    const char *to;
    QStringList recipients;
  } recipients[] = {
      {" Ann , Bob,  Carol ", {"Ann", "Bob", "Carol"}},
      {" Ann ", {" Ann "}},  // without "," the text goes as typed
      {",", {}},
      {" , ,", {}},
      {"   ", {}},
      {"Ann,ann,ANN,", {"Ann"}},
      {"Bob,Ann,Bob,", {"Bob", "Ann"}},
  };
  for (const auto &c : recipients)
    EXPECT_EQ(mail::Recipients(QString::fromLatin1(c.to)), c.recipients) << c.to;

  EXPECT_FALSE(mail::SendAllowed(",", "subject", "message")) << "a recipient box of only \",\" is refused";
  EXPECT_FALSE(mail::SendAllowed("Ann", " ", "message"));
  EXPECT_FALSE(mail::SendAllowed("Ann", "subject", "  "));
  EXPECT_TRUE(mail::SendAllowed("Ann", "subject", "message"));

  // A prefix is left out when the subject already starts with that same prefix in the same case. A
  // forward of a reply therefore gets both, and re: in small letters gets another Re: in front.
  const struct {
    const char *subject, *reply, *forward;
  } subjects[] = {
      {"Lunch", "Re: Lunch", "Fwd: Lunch"},
      {"Re: Lunch", "Re: Lunch", "Fwd: Re: Lunch"},
      {"Fwd: Lunch", "Re: Fwd: Lunch", "Fwd: Lunch"},
      {"re: Lunch", "Re: re: Lunch", "Fwd: re: Lunch"},
      {"", "Re: ", "Fwd: "},
  };
  for (const auto &c : subjects) {
    EXPECT_EQ(mail::ReplySubject(QString::fromLatin1(c.subject)), QString::fromLatin1(c.reply)) << c.subject;
    EXPECT_EQ(mail::ForwardSubject(QString::fromLatin1(c.subject)), QString::fromLatin1(c.forward))
        << c.subject;
  }

  // The comma at the end makes Recipients() split the text even when there is one name.
  EXPECT_EQ(mail::ReplyRecipients({"Ann", "Bob", "ann", "Ann"}), QStringLiteral("Ann,Bob,"))
      << "a reply to two mails of one sender names that sender once";
  EXPECT_EQ(mail::Recipients(mail::ReplyRecipients({"Ann", "Bob"})), (QStringList{"Ann", "Bob"}));
}

TEST(MailRules, BodyLineEndsBecomeBreaksAndTheReadingPaneShowsTextOnly) {
  for (const char *typed : {"one\ntwo", "one\r\ntwo", "one\rtwo"}) {
    const OutMessage m = out::MailPost({"Ann"}, mail::BodyForWire(QString::fromLatin1(typed)), "s");
    EXPECT_EQ(m.payload, QByteArray("Ann\x01one<br>two\x01s\x02")) << typed;
  }
  // Both spellings of the break tag come out as a plain br, while the other tags are escaped and
  // appear as text, so the link in the body leaves no anchor.
  const auto m = mailOf("<b>Eve</b>", "1/2/2004 - 1:00:00 PM", "<img src='http://x/y.png'>",
                        "a<br>b<BR/><script>x</script><a href='http://evil'>c</a>");
  const QString html = mail::ReadingPaneHtml(m);
  EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;Eve&lt;/b&gt;")));
  EXPECT_TRUE(html.contains(QStringLiteral("&lt;img src=")));
  EXPECT_TRUE(html.contains(QStringLiteral("a<br>b<br>&lt;script&gt;")));
  EXPECT_FALSE(html.contains(QStringLiteral("<a ")));
  EXPECT_FALSE(html.contains(QStringLiteral("<img")));
}

TEST(AwayRules, MessagesStayOneLineInTheFileAndTheCommandsAreExact) {
  // A line end, of one character or two, becomes one space, while a tab and character 1 vanish
  // without one. A text of just a line end therefore leaves a single space.
  const struct {
    const char *typed;
    const char *line;
  } cases[] = {
      {"Out for lunch", "Out for lunch"},
      {"pasted\r\nlines\rand\nmore", "pasted lines and more"},
      {"tab\there", "tabhere"},
      {"title\x01text", "titletext"},
      {"\r\n", " "},
  };
  for (const auto &c : cases)
    EXPECT_EQ(away::OneLine(QString::fromLatin1(c.typed)), QString::fromLatin1(c.line));

  // What the window saves reads back as the same messages, one per line.
  const QList<AwayMessage> saved{{away::OneLine("Lunch\r\n"), away::OneLine("back at\r\n2\x01pm")},
                                 {"Game", "Playing"}};
  // A file line is an apostrophe, the title, character 1, the text and a line end. A character 1
  // or line end left in typed text would split a message in the wrong place, which is why
  // OneLine() goes first.
  const QByteArray file = ListFiles::build(ListFiles::awayItems(saved));
  EXPECT_EQ(file, QByteArray("'Lunch \x01"
                             "back at 2pm\r\n'Game\x01Playing\r\n"));
  EXPECT_EQ(ListFiles::parseAway(file), saved);

  EXPECT_EQ(away::Command("Be Right Back.."), QStringLiteral("/away Be Right Back.."));
  EXPECT_EQ(away::BackCommand(), QStringLiteral("/back"));
  EXPECT_TRUE(away::FinishProblem("", "x"));
  EXPECT_TRUE(away::FinishProblem("x", ""));
  EXPECT_FALSE(away::FinishProblem("x", "y"));
}

TEST(ProfileRules, LineEndsCountTwiceAndNeverGrowOnReload) {
  // The count is the length after line ends are made CR LF. In the last case a, two line ends, b
  // and a line end make 1 + 4 + 1 + 2 = 8.
  const struct {
    const char *text;
    const char *crlf;
    int count;
  } cases[] = {
      {"", "", 0},
      {"a\rb", "a\r\nb", 4},
      {"a\r\nb", "a\r\nb", 4},
      {"a\nb", "a\r\nb", 4},
      {"a\r\r\nb\n", "a\r\n\r\nb\r\n", 8},
  };
  for (const auto &c : cases) {
    const QString text = QString::fromLatin1(c.text);
    EXPECT_EQ(profile::CrLf(text), QString::fromLatin1(c.crlf)) << c.text;
    EXPECT_EQ(profile::Count(text), c.count) << c.text;
    EXPECT_EQ(profile::Count(profile::EditorText(text)), c.count) << c.text;
    EXPECT_EQ(profile::CrLf(profile::CrLf(text)), profile::CrLf(text)) << "loading again adds nothing";
  }
  // The server keeps the profile with CR line ends and sends it back so;
  // loading it any number of times gives the same text.
  const QString loaded = profile::CrLf(in::ProfileOwnText::parse("one\rtwo\r\nthree").value->text);
  EXPECT_EQ(loaded, QStringLiteral("one\r\ntwo\r\nthree"));

  // The limit itself is allowed and one more is refused. Below, 5000 + 2 + 5000 gives 10002
  // because the single line feed is counted as two.
  EXPECT_FALSE(profile::UpdateProblem(QString(10000, u'x')));
  const auto over = profile::UpdateProblem(QString(10001, u'x'));
  ASSERT_TRUE(over);
  EXPECT_EQ(over->text, QStringLiteral("Profile Limit is 10000 characters...\r\nCurrent Size is 10001"));
  const auto twoLines = profile::UpdateProblem(QString(5000, u'x') + u'\n' + QString(5000, u'x'));
  ASSERT_TRUE(twoLines) << "the line break adds two characters";
  EXPECT_TRUE(twoLines->text.endsWith(QStringLiteral("10002")));
  // An empty profile is refused too, so there is a problem to take the title from.
  EXPECT_EQ(profile::UpdateProblem(QString())->title, QStringLiteral("Profile Updated Failed."));

  // The match is exact and by case: Radio is not radio, and like the empty name it falls to Open.
  EXPECT_EQ(profile::ActionFor("radio"), profile::LinkAction::Radio);
  EXPECT_EQ(profile::ActionFor("nick"), profile::LinkAction::Nothing);
  EXPECT_EQ(profile::ActionFor(""), profile::LinkAction::Open);
  EXPECT_EQ(profile::ActionFor("Radio"), profile::LinkAction::Open);
}

TEST(SearchRules, StatusCyclesOnlyWhileSearchingAndWebsitesAreWebOnly) {
  QString status = search::SearchingText(0);
  QStringList seen;
  for (int i = 0; i < 5; ++i) {
    seen << status;
    status = search::NextStatus(status);
  }
  EXPECT_EQ(seen, (QStringList{"Tavemo Member Search. (Searching)", "Tavemo Member Search. (Searching.)",
                               "Tavemo Member Search. (Searching..)", "Tavemo Member Search. (Searching...)",
                               "Tavemo Member Search. (Searching)"}));
  // Text that is not a searching text comes back as it was, so one more step after the search is
  // over does not overwrite the result.
  EXPECT_EQ(search::NextStatus(search::IdleText()), search::IdleText());
  EXPECT_EQ(search::NextStatus(search::DoneText(3)),
            QStringLiteral("Tavemo Member Search. (Done. 3 Results.. )"));

  const struct {
    const char *website;
    const char *url;  // nullptr: not opened
  } cases[] = {
      {"www.example.com", "http://www.example.com"},
      {"https://example.org/me", "https://example.org/me"},
      {" http://example.org ", "http://example.org"},
      {"example", nullptr},
      {"file:///etc/passwd.txt", nullptr},
      {"javascript:alert(1).x", nullptr},
      {"ftp://files.example.com", nullptr},
      {"mailto:a@b.c", nullptr},
      {"http://", nullptr},
      {"www.exa mple.com", nullptr},
  };
  for (const auto &c : cases) {
    const auto url = search::WebsiteLink(QString::fromLatin1(c.website));
    if (c.url)
      EXPECT_EQ(url, QUrl(QString::fromLatin1(c.url))) << c.website;
    else
      EXPECT_FALSE(url) << c.website;
  }
}

TEST(SearchRecords, ResultsKeepCode1InTheLastFieldAndRefuseShortRecords) {
  // The first record has nine parts for eight fields, so the last field holds Bob, character 1 and
  // more. The empty record after it is skipped. The last one has seven empty fields and no end
  // mark, and still counts.
  const QByteArray two = QByteArray(
                             "Ann\x01"
                             "a@x\x01"
                             "www.a.com\x01"
                             "Here\x01"
                             "DSL\x01"
                             "F\x01"
                             "Friend\x01"
                             "Bob\x01"
                             "more\x02") +
                         "\x02" + "Cy\x01\x01\x01\x01\x01\x01\x01";
  const auto m = in::SearchResultList::parse(two);
  ASSERT_TRUE(m.value);
  ASSERT_EQ(m.value->members.size(), 2);
  EXPECT_EQ(m.value->members[0].referral, QStringLiteral("Bob") + f1 + "more");
  EXPECT_EQ(m.value->members[1].userName, QStringLiteral("Cy"));
  // Two fields out of eight are too few, and the parse reports a failure.
  EXPECT_TRUE(in::SearchResultList::parse("Ann\x01only").failure.has_value());
  EXPECT_EQ(search::Fields().first(), QStringLiteral("Email"));
  EXPECT_EQ(search::Columns().size(), 8);
}
