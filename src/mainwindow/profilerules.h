#pragma once

#include <QString>

#include <optional>

// The member's profile: its length as the server counts it, its line ends,
// and what a click on one of its links does.
namespace profile {

// The longest profile "Update Profile" sends, counting each line end as two.
inline constexpr int kLimit = 10000;

// Every line end as CR LF, whether it came as CR, LF or CR LF, so loading a
// profile any number of times never adds lines.
QString CrLf(const QString &text);
// The text as an editor holds it: line ends as LF.
QString EditorText(const QString &text);
// The length in CR LF terms.
int Count(const QString &text);
QString CountText(int count);  // "Count: (n)"

struct Refusal {
  QString title;
  QString text;
};
// Why "Update Profile" refuses the text, if it does.
std::optional<Refusal> UpdateProblem(const QString &text);

// Each member's profile the server sends opens a window of its own, so at
// most kMostWindows are open at once; the profile of one more member is not
// shown, and RefusedText says why.
inline constexpr int kMostWindows = 10;
QString RefusedText(const QString &nick);

// The viewer's heading and caption for a member.
QString ViewerTitle(const QString &nick);
// The waiting panel's text at `percent`.
QString WaitText(int percent);

// A click on a profile link, by the link's id.
enum class LinkAction { Radio, Nothing, Open };
LinkAction ActionFor(const QString &linkId);

}  // namespace profile
