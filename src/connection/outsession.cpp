/*
 * Builds the payloads for login, account, mail, registration and search, using several message
 * types. Separators differ by message: colon for the login, semicolon for the password change,
 * wire::kSep1 between most other fields, and wire::kSep2 to end each mail record. The functions
 * keep no state and send nothing, and fixed words fill the messages that have no parameters.
 */
#include "connection/outsession.h"

#include "connection/wirefields.h"
#include "foundation/cp1252.h"
#include "foundation/version.h"

namespace out {

OutMessage SessionLogin(const QString &nick, const QString &password) {
  return msg(1, 1, w(nick) + ':' + w(password));
}

OutMessage AccountFormatNick(const QString &nick) {
  return msg(1, 2, w(nick));
}

OutMessage AccountChangePassword(const QString &oldPassword, const QString &newPassword) {
  return msg(1, 3, w(oldPassword) + ';' + w(newPassword));
}

// An empty version, passed or defaulted, selects ClientVersionText(), so a blank version cannot be
// requested through this function.
OutMessage SessionHello(const QString &version) {
  return msg(1, 4, w(version.isEmpty() ? ClientVersionText() : version));
}

OutMessage SessionAdAck() {
  return msg(1, 5, "OK");
}

// Chooses the version as SessionHello does; only the subtype differs.
OutMessage SessionSignUpHello(const QString &version) {
  return msg(1, 6, w(version.isEmpty() ? ClientVersionText() : version));
}

OutMessage AccountUpdateDetails(const QString &email, const QString &realName, const QString &website) {
  return msg(1, 7, w(email) + wire::kSep1 + w(realName) + wire::kSep1 + w(website));
}

OutMessage AccountGetDetails() {
  return msg(1, 8, "get");
}
// Belongs to type 1, unlike the messages for single rooms, which are type 2.
OutMessage RoomLeaveAll() {
  return msg(1, 9, "leaveall");
}
OutMessage SessionPong() {
  return msg(1, 10, "Pong");
}
OutMessage MailGetInbox() {
  return msg(1, 11, "Mail-Recv");
}

// Each recipient gets a full copy of body and subject, so the payload grows with their number; no
// recipients give an empty payload.
OutMessage MailPost(const QStringList &recipients, const QString &body, const QString &subject) {
  QString html = body;
  // Works on a copy because the body is const. Only the CR LF pair is replaced; a lone LF stays as
  // it is.
  html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  QByteArray payload;
  for (const QString &to : recipients)
    payload += w(to) + wire::kSep1 + w(html) + wire::kSep1 + w(subject) + wire::kSep2;
  return msg(1, 12, payload);
}

// A mail is named by sender, date and subject together, so all three must be passed on exactly as
// they were received.
OutMessage MailDelete(const QList<MailRef> &mails) {
  QByteArray payload;
  for (const MailRef &m : mails)
    payload += w(m.sender) + wire::kSep1 + w(m.date) + wire::kSep1 + w(m.subject) + wire::kSep2;
  return msg(1, 13, payload);
}

OutMessage SessionCommand(const QString &line) {
  return msg(2, 1, w(line));
}

// The order of the array is the order on the wire: twelve fields, where the three birthday parts
// count as one.
OutMessage RegisterSubmit(const Registration &r) {
  // The backslash is escaped in the source, so day "07", month "3" and year "1990" give 07\3\1990.
  const QString birthday = r.birthDay + u'\\' + r.birthMonth + u'\\' + r.birthYear;
  const QString fields[] = {r.nick,     r.password, r.email,  r.lineSpeed,    r.firstName,      r.lastName,
                            r.homepage, birthday,   r.gender, r.referralType, r.referralDetail, r.location};
  // The first field stands outside the loop so that separators fall only between fields: eleven
  // for twelve, with none at the end. An empty field still keeps its place.
  QByteArray payload = w(fields[0]);
  for (std::size_t i = 1; i < std::size(fields); ++i) payload += wire::kSep1 + w(fields[i]);
  return msg(3, 1, payload);
}

OutMessage SearchMembers(const QString &field, const QString &text) {
  return msg(6, 1, w(field) + wire::kSep1 + w(text));
}

}  // namespace out
