#include "core/helpers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace modGlobalFunctions {

QStringList funSplitString(const QString& text, const QString& delimiter) {
    QStringList out;
    if (text.isEmpty() || delimiter.isEmpty()) return out;
    QString rest = text;
    qsizetype pos;
    while (!rest.isEmpty() && (pos = rest.indexOf(delimiter)) >= 0) {
        out << rest.left(pos);
        rest = rest.mid(pos + delimiter.size());
    }
    if (!rest.isEmpty()) out << rest;
    return out;
}

QString funJoinArray(const QStringList& items, const QString& delimiter) {
    if (delimiter.isEmpty()) return {};
    return items.join(delimiter);
}

int funArrayCount(const QStringList& items) { return static_cast<int>(items.size()); }

// The wait runs on a monotonic clock: a change of the wall clock (or a test's
// fixed clock) cannot stretch it.
void subWait(double seconds) {
    const double ms = std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 1.0e12) : 0.0;
    const QDeadlineTimer deadline(static_cast<qint64>(std::llround(ms)));
    do {
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(100, deadline.remainingTime())));
        QCoreApplication::processEvents();
    } while (!deadline.hasExpired());
}

const QStringList& loginForbiddenChars() {
    static const QStringList chars = {QStringLiteral("\\"), QStringLiteral("?"), QStringLiteral("/"), QStringLiteral(":"),
                                      QStringLiteral("*"), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("|"),
                                      QStringLiteral("\""), QStringLiteral(" "), QStringLiteral("'"), QStringLiteral("#"),
                                      QStringLiteral("~"), QStringLiteral("จ"), QStringLiteral("^"), QStringLiteral("`"),
                                      QStringLiteral("%"), QStringLiteral("$")};
    return chars;
}

}  // namespace modGlobalFunctions

namespace modFunctions {
// Texts typed in our own editors break lines with a lone LF, texts from the
// workstations and older versions with CR LF: both count as one break.
QString funTruncateLines(const QString& text, int count) {
    const int wanted = std::max(count, 1);
    qsizetype from = 0;
    for (int found = 1;; ++found) {
        const qsizetype lf = text.indexOf(u'\n', from);
        if (lf < 0) return text;
        if (found == wanted) return text.left(lf > 0 && text[lf - 1] == u'\r' ? lf - 1 : lf) + QStringLiteral(" ...");
        from = lf + 1;
    }
}
}  // namespace modFunctions
