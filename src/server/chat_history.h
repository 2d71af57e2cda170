#pragma once
// The chat history of a connected workstation: the customer's lines and the
// operator's, oldest first, as the console's chat panel shows them.
//
// A workstation may send chat as fast and as long as it likes, and the panel
// joins the whole history at every refresh: each line keeps the start of a
// long text, and the history keeps only its newest lines.

#include <QString>

class clsWorkstation;

namespace chathistory {
// The most characters of a chat text a line keeps ("…" follows).
inline constexpr qsizetype kMaxText = 4000;
// The most characters the lines of one history hold together; older lines
// give way (the newest line always stays).
inline constexpr qsizetype kMaxChars = 64000;

// Adds the line "<time of day> <sender>: <text>" and drops the oldest lines
// beyond the budget.
void add(clsWorkstation& workstation, const QString& sender, const QString& text);

// Whose a chat is: the workstation's adapter, else its connection ("#" and
// its number, which no adapter's one form can be), so that one that names
// no adapter has a chat of its own. The console's drafts are kept by it.
QString ownerOf(const clsWorkstation& workstation);
// The key of the status bar's notice of the workstation's chat, by its owner.
QString noticeKey(const clsWorkstation& workstation);
}  // namespace chathistory
