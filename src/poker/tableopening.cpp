/*
 * Decides what a table's snapshot does and words the refusal; the open window is tested first, so
 * a table already shown still updates at the limit.
 */
#include "poker/tableopening.h"

namespace poker {

TableOpening JudgeTableOpened(bool windowOpen, int openWindows) {
  if (windowOpen) return TableOpening::Update;
  // Seven open windows allow an eighth; eight refuse.
  return openWindows < kMaxTableWindows ? TableOpening::Open : TableOpening::Refuse;
}

QString TooManyTablesText(const QString &table) {
  return QStringLiteral(
             "You are at %1 tables already, the most that can be open at once, so the table %2 "
             "was not opened and you have left it. Close a table to join another.")
      .arg(QString::number(kMaxTableWindows), table);
}

}  // namespace poker
