/*
 * Words and shows the box for a copy that failed, and keeps track of those boxes.
 * ShowCopyFailure() adds each box to one static list, which OpenCopyFailures() filters down to the
 * boxes still on screen.
 */
#include "foundation/windows/copyfailure.h"

#include "foundation/wholefile.h"
#include "foundation/windows/notices.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include <utility>

namespace {
QList<QPointer<QMessageBox>> &shown() {
  static QList<QPointer<QMessageBox>> boxes;
  return boxes;
}
}  // namespace

QString CopyFailureText(const QString &source, const QString &target, const WholeFileResult &result) {
  const QString text =
      result.sourceFailed
          ? QStringLiteral("The file %1 could not be saved as %2: the received file could not be read.\n%3")
          : QStringLiteral("The file %1 could not be saved as %2.\n%3");
  // All three values go in with one arg() call, so a %1 inside a file name is not taken for a
  // placeholder.
  return text.arg(QFileInfo(source).fileName(), QDir::toNativeSeparators(target), result.error);
}

QMessageBox *ShowCopyFailure(const QString &source, const QString &target, const WholeFileResult &result) {
  QMessageBox *box = ShowQuietBox(QMessageBox::Critical, QStringLiteral("Error: File Not Saved"),
                                  CopyFailureText(source, target, result));
  shown().removeAll(nullptr);
  shown().append(box);
  return box;
}

QList<QMessageBox *> OpenCopyFailures() {
  QList<QMessageBox *> open;
  // A closed box may not be deleted yet, so a pointer that is not null is not enough.
  for (const QPointer<QMessageBox> &box : std::as_const(shown()))
    if (box && box->isVisible()) open.append(box);
  return open;
}
