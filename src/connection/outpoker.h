#pragma once

#include "connection/outmessage.h"

#include <QString>

// Client-to-server messages of the poker tables (type 7).
namespace out {

// The description is sent without its surrounding blanks.
OutMessage TableCreate(const QString &name, const QString &password, const QString &description);  // 7/1
OutMessage TableJoin(const QString &table);                                                        // 7/2
OutMessage TableJoin(const QString &table, const QString &password);                               // 7/2
OutMessage TableLeave(const QString &table);                                                       // 7/3
OutMessage TableGetList();                                                                         // 7/4
OutMessage TableSay(const QString &table, const QString &text);                                    // 7/5

enum class PokerAction { BetOrRaise = 1, Call = 2, Check = 3, Fold = 4, AllIn = 5 };
// No table name: the server knows the table. The amount is sent only with
// a bet or raise.
OutMessage TableAct(PokerAction action, qint64 amount = 0);  // 7/6
OutMessage TableAskCash();                                   // 7/7
// True sits out, false comes back.
OutMessage TableSitOut(bool sitOut);                                // 7/8
OutMessage TableInvite(const QString &nick, const QString &table);  // 7/9

}  // namespace out
