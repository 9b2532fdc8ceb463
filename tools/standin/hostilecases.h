#pragma once

#include <QByteArray>
#include <QList>

// What the hostile mode sends a member: every message the client reads,
// filled with what an attacker would put in it. Nothing here is ever meant
// to take effect: the names "FORGED" marks must never be followed, fetched
// or written anywhere.
namespace hostile {

inline constexpr const char *kMarker = "FORGED";
// The nick the hostile lines come from; members do not have it.
inline constexpr const char *kSender = "Mallory";
// The last room line of a run.
inline constexpr const char *kDoneText = "hostile run complete";

struct Frame {
  int type = 0;
  int subtype = 0;
  QByteArray payload;
  // The run sends a ping right after it and waits for the answer, whose
  // delay it reports.
  bool timed = false;
};

// Script, event attributes, forged and outside links, remote and local
// pictures, in every message that carries HTML or text shown to the member.
// `trap` is an address ("http://127.0.0.1:port") nothing may ever fetch.
QList<Frame> unsafeContent(const QByteArray &room, const QByteArray &trap);
// Names that climb out of folders or name devices, wherever the server
// names something the client might store or look up.
QList<Frame> traversalNames(const QByteArray &room);
// Every list the client reads, each as long as a frame allows; all timed.
QList<Frame> longLists(const QByteArray &room);
// Huge texts and numbers past every range.
QList<Frame> oversize(const QByteArray &room);
// Pairs the client does not handle, and types and subtypes past 32767.
QList<Frame> strangePairs();
// One well-formed payload of every message the client reads.
QList<Frame> samples(const QByteArray &room);
// Each sample cut short: empty, and just before and after every separator.
QList<Frame> truncations(const QByteArray &room);
// What a peer offering a direct link sends once the member connects: files
// whose names climb out of the "downloaded" folder or name devices, one
// good file "okay.txt", and then a frame larger than any file taken.
QByteArray peerFiles();

// Streams the client must refuse, each ending the connection: a length past
// any frame, a broken start mark.
QList<QByteArray> damagedStreams();

}  // namespace hostile
