#pragma once

#include "foundation/listfiles.h"

#include <QList>
#include <QString>

#include <optional>

// Going away and coming back: the command lines the server takes, and the
// rules for a new saved away message.
namespace away {

inline constexpr int kTitleMax = 25;

// The command line that sets the away state with `text`.
QString Command(const QString &text);
// The command line that ends it.
QString BackCommand();
// The toolbar's one-click away text.
QString DefaultText();

// A title or message as one line: every line end becomes a blank and other
// control characters go, so "away.dat" keeps one message per line and its
// title/text separator where it belongs.
QString OneLine(const QString &text);

// The box text when a new message cannot be finished (empty title or text).
std::optional<QString> FinishProblem(const QString &title, const QString &message);
QString FinishProblemTitle();

}  // namespace away
