/*
 * Decides whether a table invitation is shown, by tests of which the first match gives the
 * verdict; names compare in any letter case.
 */
#include "poker/invitationrules.h"

namespace poker {

InvitationVerdict JudgeInvitation(const QString &table, const QString &inviter, const QStringList &ignoreList,
                                  bool atTable, const QStringList &openPrompts) {
  if (ignoreList.contains(inviter, Qt::CaseInsensitive)) return InvitationVerdict::IgnoredInviter;
  if (atTable) return InvitationVerdict::AtTable;
  // Tested before the limit, so a repeated table gives AlreadyShown even when the prompts are
  // full.
  if (openPrompts.contains(table, Qt::CaseInsensitive)) return InvitationVerdict::AlreadyShown;
  if (openPrompts.size() >= kMaxInvitationPrompts) return InvitationVerdict::TooMany;
  return InvitationVerdict::Show;
}

}  // namespace poker
