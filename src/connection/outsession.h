#pragma once

#include "connection/outmessage.h"

#include <QList>
#include <QString>

// Client-to-server messages of the session, the account, mail, member
// search and registration. Text is written one byte per character.
namespace out {

OutMessage SessionLogin(const QString &nick, const QString &password);                     // 1/1
OutMessage AccountFormatNick(const QString &nick);                                         // 1/2
OutMessage AccountChangePassword(const QString &oldPassword, const QString &newPassword);  // 1/3
// The program's version unless another is given.
OutMessage SessionHello(const QString &version = {});        // 1/4
OutMessage SessionAdAck();                                   // 1/5
OutMessage SessionSignUpHello(const QString &version = {});  // 1/6
OutMessage AccountUpdateDetails(const QString &email, const QString &realName,
                                const QString &website);  // 1/7
OutMessage AccountGetDetails();                           // 1/8
OutMessage RoomLeaveAll();                                // 1/9
OutMessage SessionPong();                                 // 1/10
OutMessage MailGetInbox();                                // 1/11

struct MailRef {
  QString sender;
  QString date;  // as the inbox shows it
  QString subject;
};
// One record per recipient; CR LF in the body becomes "<br>".
OutMessage MailPost(const QStringList &recipients, const QString &body, const QString &subject);  // 1/12
OutMessage MailDelete(const QList<MailRef> &mails);                                               // 1/13

OutMessage SessionCommand(const QString &line);  // 2/1

struct Registration {
  QString nick, password, email, lineSpeed, firstName, lastName, homepage;
  QString birthDay, birthMonth, birthYear;
  QString gender, referralType, referralDetail, location;
};
OutMessage RegisterSubmit(const Registration &r);                     // 3/1
OutMessage SearchMembers(const QString &field, const QString &text);  // 6/1

}  // namespace out
