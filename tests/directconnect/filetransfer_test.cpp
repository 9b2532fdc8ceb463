#include "linkpair.h"

#include "directconnect/fileframe.h"
#include "directconnect/filesender.h"
#include "directconnect/toolbarlook.h"
#include "foundation/clock.h"
#include "foundation/netlibrary.h"
#include "support/failingwrites.h"
#include "support/loopwatch.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <iostream>

namespace {

struct Linked : ::testing::Test {
  Endpoint alice{"Alice", "Bob"};
  Endpoint bob{"Bob", "Alice"};
  Relay relay{alice, bob};
  QTemporaryDir outbox;

  void SetUp() override { ASSERT_TRUE(linkUp(alice, bob)); }
  void TearDown() override { Clock::setScale(1); }

  QString write(const QString &name, const QByteArray &bytes) {
    QFile f(outbox.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  // What a peer whose program checks nothing sends: a whole frame under `name`.
  void sendFrame(const QString &name, const QByteArray &bytes) {
    const auto head = fileframe::head(name, bytes.size(), 20);
    ASSERT_TRUE(head);
    alice.link->socket()->write(*head + bytes + fileframe::kTrailer.toByteArray());
  }
  // Runs the once-a-second tick until the send is over.
  bool tickUntilIdle(Endpoint &e) {
    return waitUntil([&] {
      e.link->TransferTick();
      return e.transfer() == TransferState::SendFile;
    });
  }
};

}  // namespace

TEST_F(Linked, FilesOfEverySizeArriveIntact) {
  const qsizetype sizes[] = {1, 2047, 2048, 2049, 50 * 1024 * 1024};
  for (const qsizetype size : sizes) {
    const QString name = QStringLiteral("f%1.bin").arg(size);
    const QByteArray bytes = patterned(size, int(size));
    ASSERT_TRUE(alice.link->GoForIt(write(name, bytes))) << size;
    EXPECT_EQ(alice.transfer(), TransferState::Sending);
    EXPECT_EQ(alice.link->toolbar().sendPicture, LinkPicture::kSending);
    EXPECT_FALSE(alice.link->acceptsDrops());
    ASSERT_TRUE(waitUntil([&] { return bob.received(name); }, 30000)) << size;
    EXPECT_EQ(fileSha256(bob.downloads.filePath(name)), sha256(bytes)) << size;
    ASSERT_TRUE(waitUntil([&] { return alice.transfer() == TransferState::SendFile; })) << size;

    const PmLine got = bob.lines.last();
    EXPECT_EQ(got.label, "Alice:");
    EXPECT_EQ(got.filePath, bob.downloads.filePath(name));
    EXPECT_TRUE(got.html.startsWith("  <a  id='file' title='" + name + "'")) << got.html.toStdString();
    const PmLine sent = alice.lines.last();
    EXPECT_EQ(sent.label, "Alice:");
    EXPECT_EQ(sent.filePath, outbox.filePath(name));
  }
  EXPECT_EQ(bob.downloaded().size(), std::size(sizes));  // no spool left behind
  EXPECT_TRUE(bob.log.isEmpty()) << bob.log.join("; ").toStdString();
}

TEST_F(Linked, BothSidesSendAtOnce) {
  const QByteArray a = patterned(3 * 1024 * 1024, 1), b = patterned(2 * 1024 * 1024 + 5, 2);
  ASSERT_TRUE(alice.link->GoForIt(write("a.bin", a)));
  ASSERT_TRUE(bob.link->GoForIt(write("b.bin", b)));
  ASSERT_TRUE(waitUntil([&] { return bob.received("a.bin") && alice.received("b.bin"); }));
  EXPECT_EQ(fileSha256(bob.downloads.filePath("a.bin")), sha256(a));
  EXPECT_EQ(fileSha256(alice.downloads.filePath("b.bin")), sha256(b));
}

TEST_F(Linked, AnEmptyFileIsRefusedBeforeAnythingIsSent) {
  EXPECT_FALSE(alice.link->GoForIt(write("empty.txt", {})));
  EXPECT_EQ(alice.boxes,
            QList<LinkBox>({{"The File is Empty...", "Error: Empty File..", LinkBox::Icon::Critical, 0}}));
  EXPECT_EQ(alice.transfer(), TransferState::SendFile);
  EXPECT_FALSE(alice.link->sender()->busy());
  // The link still carries the next file, whole.
  ASSERT_TRUE(alice.link->GoForIt(write("one.txt", "1")));
  ASSERT_TRUE(waitUntil([&] { return bob.received("one.txt"); }));
  EXPECT_EQ(bob.downloaded(), QStringList({"one.txt"}));
}

TEST_F(Linked, TwoFilesBackToBack) {
  const QByteArray first = patterned(700000, 3), second = patterned(333333, 4);
  const QString secondPath = write("second.dat", second);
  // The second send starts in the same turn that the first one ends.
  QObject::connect(alice.link.get(), &DirectConnection::changed, [&] {
    if (alice.transfer() == TransferState::SendFile && !bob.downloaded().contains("second.dat") &&
        alice.lines.size() > 0 && alice.lines.last().filePath.endsWith("first.dat"))
      alice.link->GoForIt(secondPath);
  });
  ASSERT_TRUE(alice.link->GoForIt(write("first.dat", first)));
  ASSERT_TRUE(waitUntil([&] { return bob.received("second.dat"); }));
  EXPECT_EQ(fileSha256(bob.downloads.filePath("first.dat")), sha256(first));
  EXPECT_EQ(fileSha256(bob.downloads.filePath("second.dat")), sha256(second));
}

TEST_F(Linked, AnAbortEndsTheFileOnBothSidesAndTheNextFileIsClean) {
  Clock::setScale(0.01);  // ticks of 10 ms
  alice.remake();         // (the scale applies to timers started from now on)
  bob.remake();
  ASSERT_TRUE(linkUp(alice, bob));
  const QByteArray big = patterned(32 * 1024 * 1024, 5);
  bool clicked = false;
  QObject::connect(alice.link.get(), &DirectConnection::progressChanged, [&] {
    if (!clicked && alice.link->outgoing().value > 1024 * 1024) {
      clicked = true;
      EXPECT_EQ(alice.link->SendOrAbortClick(), DirectConnection::SendClick::Aborting);
      EXPECT_EQ(alice.transfer(), TransferState::AbortClicked);
      EXPECT_EQ(alice.link->toolbar().sendPicture, LinkPicture::kAbortPending);
    }
  });
  ASSERT_TRUE(alice.link->GoForIt(write("big.bin", big)));
  ASSERT_TRUE(waitUntil([&] { return alice.transfer() == TransferState::SendFile; }, 20000));
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(alice.hasLine("  ** File Transfer Aborted **"));
  EXPECT_EQ(alice.signalsSent().last(), "4:0");
  EXPECT_EQ(alice.link->toolbar().sendPicture, LinkPicture::kSendFile);
  ASSERT_TRUE(waitUntil([&] { return bob.hasLine("  ** File Transfer Aborted **"); }));
  EXPECT_EQ(bob.lines.last().textColor, LineColor::kBlue);
  EXPECT_EQ(bob.state(), LinkState::Close);  // the link stays up

  const QByteArray small = patterned(4096 * 3 + 17, 6);
  ASSERT_TRUE(alice.link->GoForIt(write("after.bin", small)));
  ASSERT_TRUE(waitUntil([&] { return bob.received("after.bin"); }));
  EXPECT_EQ(fileSha256(bob.downloads.filePath("after.bin")), sha256(small));
  EXPECT_EQ(bob.downloaded(), QStringList({"after.bin"}));
}

TEST_F(Linked, AnOfferDuringAnAbortKeepsWaitingWhileTheAbortCompletes) {
  const QByteArray big = patterned(32 * 1024 * 1024, 12);
  bool clicked = false;
  QObject::connect(alice.link.get(), &DirectConnection::progressChanged, [&] {
    if (!clicked && alice.link->outgoing().value > 1024 * 1024) {
      clicked = true;
      alice.link->SendOrAbortClick();
      alice.link->ShowOffer("127.0.0.1:9");
    }
  });
  ASSERT_TRUE(alice.link->GoForIt(write("big.bin", big)));
  ASSERT_TRUE(waitUntil([&] {
    alice.link->TransferTick();
    return alice.hasLine("  ** File Transfer Aborted **");
  }));
  EXPECT_EQ(alice.signalsSent().last(), "4:0");
  EXPECT_EQ(alice.state(), LinkState::Accept);
  EXPECT_TRUE(alice.transfer() == TransferState::Accept || alice.transfer() == TransferState::AcceptBlink);
  const TransferState before = alice.transfer();
  alice.link->BlinkOffer();
  EXPECT_NE(alice.transfer(), before);
}

TEST_F(Linked, ExactlyTheCountedBytesAreSentWhenTheFileGrows) {
  const QByteArray bytes = patterned(100000, 7);
  const QString path = write("grows.bin", bytes);
  ASSERT_TRUE(alice.link->GoForIt(path));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(patterned(50000, 8));
  }
  ASSERT_TRUE(waitUntil([&] { return bob.received("grows.bin"); }));
  EXPECT_EQ(fileSha256(bob.downloads.filePath("grows.bin")), sha256(bytes));
  ASSERT_TRUE(waitUntil([&] { return alice.transfer() == TransferState::SendFile; }));
}

TEST_F(Linked, AFileThatShrinksEndsAsAnAbortAndTheLinkCarriesTheNextFile) {
  Clock::setScale(0.01);
  const QString path = write("shrinks.bin", patterned(5 * 1024 * 1024, 9));
  ASSERT_TRUE(alice.link->GoForIt(path));
  ASSERT_TRUE(QFile::resize(path, 1000));
  ASSERT_TRUE(tickUntilIdle(alice));
  EXPECT_TRUE(alice.hasLine("  ** File Transfer Aborted **"));
  EXPECT_EQ(alice.signalsSent().last(), "4:0");
  ASSERT_FALSE(alice.log.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return bob.hasLine("  ** File Transfer Aborted **"); }));
  EXPECT_FALSE(bob.downloaded().contains("shrinks.bin"));

  const QByteArray next = patterned(9000, 10);
  ASSERT_TRUE(alice.link->GoForIt(write("next.bin", next)));
  ASSERT_TRUE(waitUntil([&] { return bob.received("next.bin"); }));
  EXPECT_EQ(fileSha256(bob.downloads.filePath("next.bin")), sha256(next));
}

TEST_F(Linked, NamesThatWouldLeaveTheFolderAreRefused) {
  const QString names[] = {"../evil.txt",  "../../evil.txt", "/tmp/evil.txt",
                           "sub/evil.txt", ".evil.txt",      "evil"};
  for (const QString &name : names) {
    // Our own sender never sends them; a hostile peer's frames are refused.
    EXPECT_FALSE(alice.link->SendFile(write("payload.txt", "owned"), name)) << name.toStdString();
    bob.lines.clear();
    sendFrame(name, "owned");
    ASSERT_TRUE(waitUntil([&] { return !bob.lines.isEmpty(); })) << name.toStdString();
    EXPECT_EQ(bob.lines.last().html, "  Bad Filename Recieved..") << name.toStdString();
  }
  EXPECT_TRUE(bob.downloaded().isEmpty());
  QDir up(bob.downloads.path());
  up.cdUp();
  EXPECT_FALSE(up.exists("evil.txt"));
  EXPECT_FALSE(QFile::exists("/tmp/evil.txt"));
}

// A name the partner's program would refuse is refused before a byte goes
// out, with the reason; nothing shows as sent. So is a name the link cannot
// carry as it is spelt. Names within the rule's bounds go through as they are.
TEST_F(Linked, ANameThePartnerWouldRefuseIsNeverSentAndTheMemberIsToldWhy) {
  const struct {
    QString name;
    QString why;
  } refused[] = {
      {"holiday photos from the summer of 2026 final version.zip",
       R"(the part before its first "." has 52 characters, and at most 50 are taken)"},
      {"my.report.final.version.docx",
       R"(the part after its first "." ("report.final.version.docx") has 25 characters, and at most 10 are taken)"},
      {"notes", R"(it has no "." before an extension)"},
      {"notes.", R"(it has nothing after its first ".")"},
      {".notes", R"(it has nothing before its first ".")"},
      {"at 10:30.txt", R"(it holds a "/", a "\", a ":" or a control character)"},
      {"%1%2.0123456789ab",
       R"(the part after its first "." ("0123456789ab") has 12 characters, and at most 10 are taken)"},
      // Spelt otherwise on the wire: the partner would get "??.txt".
      {"\u65e5\u672c.txt",
       "its character \u201C\u65e5\u201D cannot cross the link: only Western European letters and symbols "
       "can be sent"},
      {QStringLiteral("\U0001F600").repeated(30) + ".png",
       "its character \u201C\U0001F600\u201D cannot cross the link: only Western European letters and "
       "symbols can be sent"},
  };
  alice.lines.clear();  // the link's own
  bob.lines.clear();
  for (const auto &r : refused) {
    alice.boxes.clear();
    EXPECT_FALSE(alice.link->GoForIt(write(r.name, patterned(5000)))) << r.name.toStdString();
    EXPECT_EQ(alice.boxes, QList<LinkBox>({{"Your partner's program cannot receive a file named \"" + r.name +
                                                "\": " + r.why + ".\n\nRename the file and send it again.",
                                            "Error: File Name..", LinkBox::Icon::Critical, 0}}))
        << r.name.toStdString();
    EXPECT_EQ(alice.transfer(), TransferState::SendFile);
    EXPECT_FALSE(alice.link->sender()->busy());
  }
  EXPECT_TRUE(alice.lines.isEmpty()) << alice.lineTexts().join("\n").toStdString();

  const struct {
    QString name;
    QString arrives;
  } taken[] = {
      {QString(50, u'b') + ".jpg", QString(50, u'b') + ".jpg"},
      {"a.0123456789", "a.0123456789"},
      {"caf\u00e9 \u20ac.txt", "caf\u00e9 \u20ac.txt"},  // Western European letters cross as they are
      {"cafe\u0301.txt", "caf\u00e9.txt"},               // a letter and its accent as the one they show
  };
  for (const auto &t : taken) {
    ASSERT_TRUE(alice.link->GoForIt(write(t.name, patterned(5000)))) << t.name.toStdString();
    ASSERT_TRUE(waitUntil([&] { return bob.received(t.arrives); })) << t.name.toStdString();
    ASSERT_TRUE(waitUntil([&] { return alice.transfer() == TransferState::SendFile; }));
  }
  // Nothing of the refused files crossed ahead of them.
  EXPECT_EQ(bob.lines.size(), qsizetype(std::size(taken))) << bob.lineTexts().join("\n").toStdString();
  EXPECT_EQ(alice.lines.size(), qsizetype(std::size(taken)));
}

TEST_F(Linked, AFileOfTheSameNameIsReplacedAndPicturesShowInline) {
  const QString old = bob.downloads.filePath("a.txt");
  {
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old contents, longer than the new ones");
  }
  ASSERT_TRUE(alice.link->GoForIt(write("a.txt", "new")));
  ASSERT_TRUE(waitUntil([&] { return bob.lines.last().filePath == old; }));
  QFile f(old);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "new");

  // A PNG header of 500 x 300 is enough for the size rule.
  QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\xf4\0\0\x01\x2c\x08\x02\0\0\0", 29);
  ASSERT_TRUE(waitUntil([&] { return alice.transfer() == TransferState::SendFile; }));
  ASSERT_TRUE(alice.link->GoForIt(write("wide pic.png", png + QByteArray(100, '\0'))));
  ASSERT_TRUE(waitUntil([&] { return bob.received("wide pic.png"); }));
  const QString url = "file://" + bob.downloads.filePath("wide%20pic.png");
  EXPECT_EQ(bob.lines.last().html, "  <a id='image' title='wide pic.png' href='" + url +
                                       "'><img border='1' width='400' src='" + url + "'></a>");
  ASSERT_TRUE(waitUntil([&] { return alice.lines.last().filePath.endsWith("wide pic.png"); }));
  EXPECT_TRUE(alice.lines.last().html.contains("width='400'"));
}

TEST_F(Linked, AFrameOverTheLimitEndsTheLinkBeforeAnythingIsStored) {
  bob.options.maxReceiveBytes = 4096;
  // The limit is read when the link comes up.
  alice.link->CloseLink();
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Connect; }));
  ASSERT_TRUE(linkUp(alice, bob));
  ASSERT_TRUE(alice.link->GoForIt(write("big.bin", patterned(5000))));
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Connect; }));
  EXPECT_TRUE(bob.lineTexts().join("\n").contains("PMT Failure"));
  EXPECT_TRUE(bob.hasLine("<b>Connection Has Been Lost..</b>"));
  EXPECT_TRUE(bob.downloaded().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return alice.state() == LinkState::Connect; }));
}

TEST_F(Linked, ProgressTextsFollowTheTick) {
  QLocale::setDefault(QLocale::c());
  const QByteArray bytes = patterned(20 * 1024 * 1024, 11);
  bool seen = false;
  QObject::connect(bob.link.get(), &DirectConnection::progressChanged, [&] {
    if (!seen && bob.link->incoming().value > 0) {
      seen = true;
      EXPECT_EQ(bob.link->incoming().maximum, fileframe::frameSize("p.bin", bytes.size()));
      bob.link->TransferTick();
      EXPECT_TRUE(bob.link->inLabel().endsWith(" of 20.0 MB (p.bin)")) << bob.link->inLabel().toStdString();
      alice.link->TransferTick();
      EXPECT_TRUE(alice.link->outLabel().contains("% ~ ")) << alice.link->outLabel().toStdString();
      EXPECT_TRUE(alice.link->outLabel().endsWith(" (p.bin)")) << alice.link->outLabel().toStdString();
    }
  });
  ASSERT_TRUE(alice.link->GoForIt(write("p.bin", bytes)));
  // Both ends of 20 MB in one process: on a busy machine, sanitized, well
  // past the usual wait.
  ASSERT_TRUE(waitUntil([&] { return bob.received("p.bin"); }, 60000));
  EXPECT_TRUE(seen);
  ASSERT_TRUE(waitUntil([&] { return alice.transfer() == TransferState::SendFile; }));
  EXPECT_EQ(alice.link->outLabel(), "");
  alice.link->TransferTick();
  EXPECT_EQ(alice.link->outLabel(), "");
}

TEST_F(Linked, DropsTakeOneFileAndSendItFromTheEventLoop) {
  const QString a = write("one.txt", "1");
  const QString b = write("two.txt", "2");
  EXPECT_EQ(alice.link->DropFiles({a, b}), DirectConnection::Drop::Refused);
  EXPECT_EQ(alice.boxes.last(), (LinkBox{"You may only drag 1 file at a time",
                                         "Transfer Error:", LinkBox::Icon::Information, 0}));
  EXPECT_EQ(alice.link->DropFiles({outbox.path()}), DirectConnection::Drop::Refused);
  EXPECT_EQ(alice.boxes.last().text, "Directories can't be transfered");
  EXPECT_EQ(alice.link->DropFiles({a}), DirectConnection::Drop::Sending);
  EXPECT_EQ(alice.transfer(), TransferState::SendFile);  // not inside the drop
  ASSERT_TRUE(waitUntil([&] { return bob.received("one.txt"); }));
}

TEST(Stall, BytesThatCannotLeaveEndTheLinkAndTellThePartner) {
  Clock::setScale(0.01);  // the 30 seconds of patience become 0.3
  // A partner that connects and never reads.
  QTcpServer deaf;
  ASSERT_TRUE(deaf.listen(QHostAddress::LocalHost, 0));
  QTcpSocket *held = nullptr;
  QObject::connect(&deaf, &QTcpServer::newConnection, [&] {
    held = deaf.nextPendingConnection();
    held->setReadBufferSize(1);
  });
  Endpoint alice("Alice", "Bob");
  alice.link->ShowOffer(QStringLiteral("127.0.0.1:%1").arg(deaf.serverPort()));
  alice.link->LinkClick();
  ASSERT_TRUE(waitUntil([&] { return alice.state() == LinkState::Close && held; }));
  QTemporaryDir dir;
  QFile f(dir.filePath("stuck.bin"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(patterned(64 * 1024 * 1024));
  f.close();
  ASSERT_TRUE(alice.link->GoForIt(f.fileName()));
  ASSERT_TRUE(waitUntil([&] { return alice.state() == LinkState::Connect; }, 30000));
  EXPECT_TRUE(alice.hasLine("  ** File Transfer Aborted **"));
  EXPECT_TRUE(alice.hasLine("<b>Connection Has Been Lost..</b>"));
  EXPECT_EQ(alice.signalsSent().last(), "4:0");
  EXPECT_EQ(alice.transfer(), TransferState::Connect);
  Clock::setScale(1);
}

namespace {

QByteArray frame(const QString &name, const QByteArray &data) {
  return *fileframe::head(name, data.size(), DirectEnv{}.packetTag) + data +
         fileframe::kTrailer.toByteArray();
}

// What the partner wrote before its abort notice, and the files Bob keeps of it.
struct BeforeNotice {
  const char *what;
  QByteArray bytes;
  QStringList kept;
};

void PrintTo(const BeforeNotice &c, std::ostream *os) {
  *os << c.what;
}

const QByteArray kAborted = patterned(100000, 13);
const QByteArray kAbortedHead = *fileframe::head("aborted.bin", kAborted.size(), DirectEnv{}.packetTag);
const QByteArray kEarlier = patterned(3000, 14);

// Bob linked to a raw socket playing Alice, which writes the frames by hand
// and can put bytes in Bob's socket that Bob's event loop has not read.
struct AbortNotice : ::testing::TestWithParam<BeforeNotice> {
  QTcpServer server;
  QTcpSocket *alice = nullptr;
  Endpoint bob{"Bob", "Alice"};

  void SetUp() override {
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, [this] { alice = server.nextPendingConnection(); });
    bob.link->ShowOffer(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    bob.link->LinkClick();
    ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Close && alice; }));
  }

  // Without returning to the event loop: once Bob's system has acknowledged
  // every byte, they wait in Bob's socket with no signal handled for them.
  bool writeUnread(const QByteArray &bytes) {
    if (alice->write(bytes) != bytes.size() || !alice->waitForBytesWritten(10000)) return false;
    const int fd = static_cast<int>(alice->socketDescriptor());
    const QDeadlineTimer deadline(10000);
    int unacknowledged = 0;
    while (::ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 && !deadline.hasExpired())
      QThread::msleep(1);
    return unacknowledged == 0;
  }

  // Files Bob stored and aborts he showed, in the order of his lines.
  QStringList outcome() const {
    QStringList out;
    for (const auto &l : bob.lines) {
      if (!l.filePath.isEmpty()) out << QFileInfo(l.filePath).fileName();
      if (l.html == "  ** File Transfer Aborted **") out << "abort";
    }
    return out;
  }
};

}  // namespace

// Every byte the partner wrote before its abort notice belongs before the
// abort, however the notice and the bytes take turns in Bob's event loop.
TEST_P(AbortNotice, BytesThatArrivedBeforeTheNoticeAreReadBeforeTheAbort) {
  ASSERT_TRUE(writeUnread(GetParam().bytes));
  Relay::apply(bob, "Alice:2130706433:4:0");
  const QByteArray next = patterned(9000, 15);
  ASSERT_TRUE(writeUnread(frame("next.bin", next)));

  ASSERT_TRUE(waitUntil([&] { return bob.received("next.bin"); }, 30000));
  EXPECT_EQ(fileSha256(bob.downloads.filePath("next.bin")), sha256(next));
  for (const QString &name : GetParam().kept)
    EXPECT_EQ(fileSha256(bob.downloads.filePath(name)), sha256(kEarlier));
  QStringList files = GetParam().kept + QStringList{"next.bin"};
  files.sort();
  EXPECT_EQ(bob.downloaded(), files);  // nothing of the aborted file, no spool
  EXPECT_EQ(outcome(), (GetParam().kept + QStringList{"abort", "next.bin"}))
      << bob.lineTexts().join("\n").toStdString();
  EXPECT_TRUE(bob.log.isEmpty()) << bob.log.join("; ").toStdString();
  EXPECT_EQ(bob.state(), LinkState::Close);
}

INSTANTIATE_TEST_SUITE_P(
    Unread, AbortNotice,
    ::testing::Values(BeforeNotice{"HeadOnly", kAbortedHead, {}},
                      BeforeNotice{"HeadAndData", kAbortedHead + kAborted.left(5000), {}},
                      BeforeNotice{"WholeFileThenHead",
                                   frame("earlier.bin", kEarlier) + kAbortedHead + kAborted.left(5000),
                                   {"earlier.bin"}}),
    [](const auto &info) { return std::string(info.param.what); });

namespace {

// Alice as a plain socket on a thread of her own, writing file frames as
// fast as the system takes them: Bob's event loop, which stores every byte it
// reads, falls behind her.
class FastPartner {
 public:
  // What Alice writes in one go: `head`, then `count` blocks taken in turn
  // from those given to send(), then `tail`.
  struct Part {
    QByteArray head;
    int count = 0;
    QByteArray tail;
  };

  FastPartner() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
        ::listen(m_listener, 1) == 0 &&
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) == 0)
      m_port = ntohs(address.sin_port);
  }
  ~FastPartner() {
    m_stop = true;
    ::shutdown(m_listener, SHUT_RDWR);  // an accept still waiting returns
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listener);
  }
  quint16 port() const { return m_port; }

  // Takes the first connection and writes `parts` in order, each after the
  // first once goOn() lets it. Once Bob's system holds every byte of a part,
  // `delivered` hears of it, on Alice's thread. After the last part she
  // closes at once, or waits until Bob closes.
  void send(const QList<Part> &parts, const QList<QByteArray> &blocks, bool closeAfter,
            const std::function<void(qsizetype part)> &delivered = {}) {
    m_thread = std::thread([this, parts, blocks, closeAfter, delivered] {
      const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      bool ok = true;
      for (qsizetype p = 0; ok && p < parts.size(); ++p) {
        while (p > m_go && !m_stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const Part &part = parts[p];
        ok = !m_stop && writeAll(fd, part.head);
        for (int i = 0; ok && i < part.count; ++i) ok = writeAll(fd, blocks[i % blocks.size()]);
        ok = ok && writeAll(fd, part.tail);
        if (!ok || !delivered) continue;
        int unacknowledged = 0;
        while (!m_stop && ::ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (unacknowledged == 0) delivered(p);
      }
      char byte = 0;
      if (ok && !closeAfter)
        while (::recv(fd, &byte, 1, 0) > 0) {
        }
      ::close(fd);
    });
  }
  void goOn() { ++m_go; }

 private:
  static bool writeAll(int fd, const QByteArray &bytes) {
    for (qsizetype at = 0; at < bytes.size();) {
      const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;  // Bob went away
      at += n;
    }
    return true;
  }

  int m_listener = -1;
  quint16 m_port = 0;
  std::atomic<int> m_go = 0;
  std::atomic<bool> m_stop = false;
  std::thread m_thread;
};

struct FastFile {
  const char *what;
  int blocks;       // of a MiB
  bool closeAfter;  // Alice closes the link right after the frame
  enum class Disk { Quick, Slow, Full } disk;
};

void PrintTo(const FastFile &c, std::ostream *os) {
  *os << c.what;
}

struct ReceiveTurns : ::testing::TestWithParam<FastFile> {};

// What a member accepts of one turn of the event loop while a file comes in
// at full speed: a megabyte taken from the link (a few milliseconds of
// copying and writing), and three frames of the screen, 50 ms of the UI
// thread's time, where the disk is slow (a piece of the link takes 25 ms to
// write). The link's socket holds no more than a megabyte meanwhile.
constexpr qint64 kAcceptedTurnBytes = 1024 * 1024;
constexpr qint64 kAcceptedTurnMs = 50;
constexpr int kSlowDiskMs = 25;
constexpr qint64 kAcceptedHeldBytes = 1024 * 1024;

}  // namespace

// A large file at loopback speed reaches Bob's event loop in bounded turns:
// no turn takes more than its share from the link, and the socket holds no
// more than its read buffer meanwhile, however far Bob falls behind. The
// file arrives byte for byte, also when Alice closes the link right after
// it while Bob's socket still holds its end (a disk slower than a turn's
// time leaves the rest of every turn there); a disk that refuses the file
// ends the link, once.
TEST_P(ReceiveTurns, AFileAtFullSpeedIsTakenInBoundedTurns) {
  constexpr qsizetype kBlock = 1024 * 1024;
  const int kBlocks = GetParam().blocks;
  QList<QByteArray> blocks;
  // Seven blocks in turn: a block out of place shows.
  for (quint32 seed = 0; seed < 7; ++seed) blocks << patterned(kBlock, seed);
  FastPartner alice;
  ASSERT_NE(alice.port(), 0);
  Endpoint bob("Bob", "Alice");
  std::shared_ptr<void> disk;
  if (GetParam().disk == FastFile::Disk::Full) disk = std::make_shared<FullDisk>(bob.downloads.path());
  if (GetParam().disk == FastFile::Disk::Slow)
    disk = std::make_shared<SlowDisk>(bob.downloads.path(), kSlowDiskMs);

  qint64 last = 0, mostInATurn = 0, mostHeld = 0;
  QObject::connect(bob.link.get(), &DirectConnection::progressChanged, [&] {
    const qint64 now = bob.link->incoming().value;
    if (now > last) mostInATurn = std::max(mostInATurn, now - last);
    last = now;
    mostHeld = std::max(mostHeld, bob.link->socket()->bytesAvailable());
  });
  alice.send({{*fileframe::head("big.bin", kBlock * kBlocks, DirectEnv{}.packetTag), kBlocks,
               fileframe::kTrailer.toByteArray()}},
             blocks, GetParam().closeAfter);
  bob.link->ShowOffer(QStringLiteral("127.0.0.1:%1").arg(alice.port()));
  bob.link->LinkClick();
  // The slow disk's share of each turn, and the thread's processor time in
  // it for the record: on a loaded machine that also holds the kernel's work
  // for the loopback's other end, tens of milliseconds that are no turn's.
  const LoopGaps diskGaps(SlowDisk::spentMs);
  const LoopGaps gaps(threadCpuMs);

  const QString lost = "<b>Connection Has Been Lost..</b>";
  if (GetParam().disk == FastFile::Disk::Full) {
    ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Connect; }, 60000));
    EXPECT_EQ(bob.lineTexts().filter("PMT Failure").size(), 1) << bob.lineTexts().join("\n").toStdString();
    EXPECT_EQ(bob.lineTexts().filter(lost).size(), 1) << bob.lineTexts().join("\n").toStdString();
    EXPECT_TRUE(bob.downloaded().isEmpty());
    return;
  }
  // A link that ends says so after the file's line, once the file is whole.
  ASSERT_TRUE(waitUntil([&] { return bob.received("big.bin") || bob.hasLine(lost); }, 120000));
  ASSERT_TRUE(bob.received("big.bin")) << bob.lineTexts().join("\n").toStdString();
  EXPECT_LE(mostInATurn, kAcceptedTurnBytes);
  EXPECT_LE(mostHeld, kAcceptedHeldBytes);
  std::cout << "most in a turn: " << mostInATurn << " bytes; most held: " << mostHeld
            << " bytes; longest turn: " << gaps.longestMs()
            << " ms, of it the disk's: " << diskGaps.longestMs() << " ms" << std::endl;
  if (GetParam().disk == FastFile::Disk::Slow) {
    EXPECT_LE(diskGaps.longestMs(), kAcceptedTurnMs) << "ms of the slow disk's time in one turn";
  }

  QFile file(bob.downloads.filePath("big.bin"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  ASSERT_EQ(file.size(), kBlock * kBlocks);
  for (int i = 0; i < kBlocks; ++i)
    ASSERT_TRUE(file.read(kBlock) == blocks[i % blocks.size()]) << "block " << i;
  EXPECT_EQ(bob.downloaded(), QStringList{"big.bin"});
  if (GetParam().closeAfter) {
    ASSERT_TRUE(waitUntil([&] { return bob.hasLine(lost); }));
    // The file's line, then the end of the link.
    ASSERT_GE(bob.lines.size(), 2);
    EXPECT_EQ(QFileInfo(bob.lines[bob.lines.size() - 2].filePath).fileName(), "big.bin");
    EXPECT_EQ(bob.lines.last().html, lost);
    EXPECT_EQ(bob.state(), LinkState::Connect);
  } else {
    EXPECT_EQ(bob.state(), LinkState::Close);
    EXPECT_FALSE(bob.hasLine(lost));
  }
  EXPECT_TRUE(bob.log.isEmpty()) << bob.log.join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Loopback, ReceiveTurns,
                         ::testing::Values(FastFile{"LinkStaysUp", 128, false, FastFile::Disk::Quick},
                                           FastFile{"ClosedRightAfter", 128, true, FastFile::Disk::Quick},
                                           FastFile{"ClosedBeforeASlowDiskCaughtUp", 8, true,
                                                    FastFile::Disk::Slow},
                                           FastFile{"DiskFull", 128, false, FastFile::Disk::Full}),
                         [](const auto &info) { return std::string(info.param.what); });

namespace {

// How the link goes on once Alice's bytes fill Bob's socket.
struct HeldBytes {
  const char *what;
  bool abort;  // Alice aborts the file she is writing; else she closes the link after a file
};

void PrintTo(const HeldBytes &c, std::ostream *os) {
  *os << c.what;
}

struct ReceiveHeld : ::testing::TestWithParam<HeldBytes> {};

}  // namespace

// What Bob's socket holds when the partner's abort notice comes, or when the
// link closes, is taken in bounded turns too, each file's line and the abort
// or the end in the order Alice wrote them. Bob's disk writes a piece of the
// link in longer than a turn's time, so his socket is full when the notice
// or the end comes: no turn holds his event loop for more than one piece.
TEST_P(ReceiveHeld, WhatTheLinkHoldsAtAnAbortOrItsEndIsTakenInBoundedTurns) {
  constexpr qsizetype kBlock = 1024 * 1024;
  constexpr qsizetype kPiece = 256 * 1024;  // what the link reads at a time
  constexpr int kPieceMs = 100;
  QList<QByteArray> blocks;
  for (quint32 seed = 0; seed < 7; ++seed) blocks << patterned(kBlock, seed);
  const int tag = DirectEnv{}.packetTag;
  const QByteArray next = patterned(9000, 15);
  QObject onBobsThread;  // outlives Alice's thread: what she posts after Bob is gone is dropped
  FastPartner alice;
  ASSERT_NE(alice.port(), 0);
  Endpoint bob("Bob", "Alice");
  SlowDisk disk(bob.downloads.path(), kPieceMs, kPiece);
  // The network library is loaded once a run, at sign-on in the program:
  // not a turn of this link's.
  ASSERT_NE(netlibrary::factory(nullptr), nullptr);
  // The disk's time is the thread's processor time, so a turn is judged by
  // what it took, not by a loaded machine's disk beneath the real writes.
  LoopGaps gaps(threadCpuMs);

  const QString lost = "<b>Connection Has Been Lost..</b>";
  QStringList outcome;
  if (GetParam().abort) {
    // The notice comes once Bob's system holds every byte of the aborted
    // frame; the next file follows it.
    alice.send({{*fileframe::head("aborted.bin", kBlock * 64, tag), 3, {}}, {frame("next.bin", next), 0, {}}},
               blocks, false, [&](qsizetype part) {
                 if (part == 0)
                   QMetaObject::invokeMethod(&onBobsThread, [&] {
                     Relay::apply(bob, "Alice:2130706433:4:0");
                     alice.goOn();
                   });
               });
    outcome = QStringList{"abort", "next.bin"};
  } else {
    alice.send({{*fileframe::head("last.bin", kBlock * 4, tag), 4, fileframe::kTrailer.toByteArray()}},
               blocks, true);
    outcome = QStringList{"last.bin", "lost"};
  }
  bob.link->ShowOffer(QStringLiteral("127.0.0.1:%1").arg(alice.port()));
  bob.link->LinkClick();
  const auto shown = [&] {
    QStringList out;
    for (const PmLine &l : bob.lines) {
      if (!l.filePath.isEmpty()) out << QFileInfo(l.filePath).fileName();
      if (l.html == "  ** File Transfer Aborted **") out << "abort";
      if (l.html == lost) out << "lost";
    }
    return out;
  };
  ASSERT_TRUE(waitUntil([&] { return shown().size() >= outcome.size(); }, 60000))
      << bob.lineTexts().join("\n").toStdString();
  EXPECT_LT(gaps.longestMs(), kLongestTurnMs);
  EXPECT_EQ(shown(), outcome) << bob.lineTexts().join("\n").toStdString();

  if (GetParam().abort) {
    EXPECT_EQ(fileSha256(bob.downloads.filePath("next.bin")), sha256(next));
  } else {
    QFile file(bob.downloads.filePath("last.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(file.size(), kBlock * 4);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(file.read(kBlock) == blocks[i]) << "block " << i;
  }
  EXPECT_EQ(bob.downloaded(), outcome.filter(".bin"));  // nothing of the aborted file, no spool
  EXPECT_TRUE(bob.log.isEmpty()) << bob.log.join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Loopback, ReceiveHeld,
                         ::testing::Values(HeldBytes{"PartnerAborts", true}, HeldBytes{"LinkCloses", false}),
                         [](const auto &info) { return std::string(info.param.what); });
