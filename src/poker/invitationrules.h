#pragma once

#include <QString>
#include <QStringList>

// Whether a game invitation opens a prompt. A dropped one leaves no trace.
namespace poker {

inline constexpr int kMaxInvitationPrompts = 3;

enum class InvitationVerdict {
  Show,
  IgnoredInviter,  // the inviter is on the member's ignore list
  AtTable,         // a window of that table is open already
  AlreadyShown,    // a prompt for that table is on screen
  TooMany,         // three prompts are on screen
};

// `openPrompts`: the tables of the prompts on screen. Names and nicks are
// compared ignoring case.
InvitationVerdict JudgeInvitation(const QString &table, const QString &inviter, const QStringList &ignoreList,
                                  bool atTable, const QStringList &openPrompts);

}  // namespace poker
