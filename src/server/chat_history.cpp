/*
 * Appends time-stamped chat lines to a workstation's history, clipping long texts and trimming the
 * oldest lines to a character budget, and keys each chat by adapter or connection number.
 */
#include "server/chat_history.h"

#include "core/clock.h"
#include "core/conversions.h"
#include "core/workstation.h"

#include <cmath>

namespace chathistory {

void add(clsWorkstation& workstation, const QString& sender, const QString& text) {
    const double now = appclock::nowDay();
    const QString shown = text.size() > kMaxText ? text.left(kMaxText) + QStringLiteral("…") : text;
    QStringList& lines = workstation.ChatHistory;
    // Subtracting the whole days leaves the day's fraction, so only the time of day is printed.
    lines << modGlobalFunctions::funFormatTime(now - std::floor(now)) + u' ' + sender + QStringLiteral(": ") + shown;
    // The newest lines that fit the budget stay, and the newest always.
    qsizetype kept = 0, chars = 0;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        // The kept > 0 test spares the newest line even when it alone exceeds kMaxChars, and
        // counting stops at the first line that overflows.
        if (kept > 0 && chars + lines.at(i).size() > kMaxChars) break;
        chars += lines.at(i).size();
        ++kept;
    }
    if (kept < lines.size()) lines.erase(lines.begin(), lines.end() - kept);
}

QString ownerOf(const clsWorkstation& workstation) {
    return workstation.ComputerMacAddress.isEmpty() ? QStringLiteral("#%1").arg(workstation.Connection)
                                                    : workstation.ComputerMacAddress;
}

QString noticeKey(const clsWorkstation& workstation) { return QStringLiteral("WKSN_MSG_") + ownerOf(workstation); }

}  // namespace chathistory
