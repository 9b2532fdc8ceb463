#pragma once

#include <QString>

#include <functional>

class InputHistory;
class QKeyEvent;

// Up and Down on an input line walk `history`: the older or the newer entry
// goes to `show` (which puts it in the line, the caret at its end); at
// either end the system beep sounds and the line stays. True when the key
// was Up or Down: it is used up either way.
bool HistoryKey(const QKeyEvent *event, InputHistory &history,
                const std::function<void(const QString &)> &show);
