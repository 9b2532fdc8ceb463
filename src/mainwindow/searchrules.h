#pragma once

#include "connection/inmail.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The member search: its fields, columns and status line, and which
// websites of a result may be opened.
namespace search {

// The fields a search may look at, in the order the window lists them.
QStringList Fields();
// The result columns, left to right.
QStringList Columns();

QString IdleText();
// The status while a search runs, with 0 to 3 dots.
QString SearchingText(int dots);
// The status line one animation step later; any text but a searching one
// stays as it is.
QString NextStatus(const QString &current);
QString DoneText(int rows);

// Answers add to the result list until a new search empties it, so it keeps
// at most kMostResults results and kMostResultText characters of them: past
// either, the earliest results go first.
inline constexpr qsizetype kMostResults = 5000;
inline constexpr qsizetype kMostResultText = 2'000'000;
qsizetype TextOf(const in::SearchResultList::Member &member);
// Why results the server sent are not in the list.
QString LetGoText(int count);

// The address a result's website opens: http or https only, a bare
// "www.example.com" taken as http. Nothing for anything else.
std::optional<QUrl> WebsiteLink(const QString &website);

}  // namespace search
