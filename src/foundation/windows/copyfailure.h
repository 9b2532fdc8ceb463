#pragma once

#include <QList>
#include <QString>

class QMessageBox;
struct WholeFileResult;

// The box that tells a member a copy of theirs failed ("Error: File Not
// Saved"): quiet and plain, as the answer comes while the member may be
// typing, and of no window, so it stays when the window the copy came from
// closes.
QMessageBox *ShowCopyFailure(const QString &source, const QString &target, const WholeFileResult &result);

// The words of that box, for a line on the error output too.
QString CopyFailureText(const QString &source, const QString &target, const WholeFileResult &result);

// The copy failure boxes still open: the program's end waits for them.
QList<QMessageBox *> OpenCopyFailures();
