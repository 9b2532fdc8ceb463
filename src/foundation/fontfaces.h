#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The font faces outside markup may name. Each family Qt has not met costs
// a search through the machine's fonts and a place in the process's font
// cache (a millisecond or more), so a line naming a few hundred made-up
// faces would cost everyone who sees it seconds. Kept are the few common
// faces the machine's font configuration stands in for, and the machine's
// own families, at most kMostMachineFaces distinct ones of those in a run;
// any other face is dropped, the text keeps the view's font.
namespace fontfaces {

inline constexpr int kMostMachineFaces = 32;

// How to ask for the machine's font families: asked once, at the first face
// met after this, and remembered. The windows layer gives it at start; the
// core has no font database, and without it only the common faces are kept.
void SetMachineFamilies(std::function<QStringList()> families);

// The one face of a face attribute ("arial, Helvetica") that is kept, in
// its one spelling, as the value to write: the first the machine has, else
// the first common one; empty when none is.
QString Kept(const QString &value);

// The faces kept whatever the machine has ("Arial", "serif" ...).
const QStringList &CommonFaces();

}  // namespace fontfaces
