#include "core/logger.h"

#include "core/clock.h"
#include "core/log_reserves.h"
#include "core/log_writer.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QHash>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

// The trace goes to a logging category that is off unless switched on with
// QT_LOGGING_RULES="rorizarur.trace.debug=true": no visible effect otherwise.
Q_LOGGING_CATEGORY(lcTrace, "rorizarur.trace", QtWarningMsg)

namespace appinfo {
// Tests and tools are other executables; the log, the packs and the language
// code still carry the program's own name.
QString programName() { return QStringLiteral(RORIZARUR_PROGRAM_NAME); }
QString programVersion() {
    return QStringLiteral("%1.%2.%3").arg(RORIZARUR_VERSION_MAJOR).arg(RORIZARUR_VERSION_MINOR).arg(RORIZARUR_VERSION_PATCH);
}
QString programFolder() {
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QStringLiteral(".");
}
}  // namespace appinfo

namespace {
QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
}  // namespace

namespace logbudget {
size_t qHash(const Source& s, size_t seed = 0) { return ::qHash(s.address, seed) ^ size_t(s.named) ^ size_t(s.reserve); }

namespace {
struct Window {
    qint64 start = 0;    // monotonic instant of the first line in it
    int written = 0;
    qint64 bytes = 0;    // of the lines written
    qint64 leftOut = 0;
    quint64 serial = 0;  // tells a window's end timer from a later window's
};
// A share of all sources of one kind: what it left out, by address.
struct Share : Window {
    LeftOutBy by;
};
QHash<Source, Window> windows;  // one per source (address, named) that wrote in its minute
std::optional<Share> shares[2];  // of the sources that had not named themselves, and of those that had
quint64 lastSerial = 0;
const Scope* innermost = nullptr;

int loopLevel() {
    const QThread* thread = QThread::currentThread();
    return thread ? thread->loopLevel() : 0;
}

void writeOwn(const QString& text) { logwriter::write(text, QString()); }

// A source as the minute lines name it.
QString whose(const Source& source) {
    return source.named ? source.address : QStringLiteral("unnamed connections from ") + source.address;
}

// The source's minute is over: the line on what it had left out, if any.
void settle(const Source& source) {
    const auto it = windows.constFind(source);
    if (it == windows.cend()) return;
    const qint64 leftOut = it->leftOut;
    windows.erase(it);
    if (leftOut == 0) return;
    writeOwn(QStringLiteral("modGlobalFunctions.subWriteLog: %1 lines caused by %2 left out (more than %3 lines or %4 "
                            "KiB in a minute)")
                 .arg(QString::number(leftOut), whose(source), QString::number(kLinesPerMinute),
                      QString::number(kSourceBytesPerMinute / 1024)));
}

// The minute of a share is over: the line on what it had left out.
void settleShare(bool named) {
    std::optional<Share>& share = shares[named];
    if (!share) return;
    const Share ended = std::move(*share);
    share.reset();
    if (ended.leftOut == 0) return;
    writeOwn(QStringLiteral("modGlobalFunctions.subWriteLog: %1 lines caused by %2 left out (more than %3 KiB of theirs "
                            "in a minute)")
                 .arg(QString::number(ended.leftOut),
                      named ? QStringLiteral("workstations") : QStringLiteral("unnamed connections"),
                      QString::number(kAllBytesPerMinute / 1024)) +
             ended.by.most(QStringLiteral("addresses")));
}

// A window opened now; its end comes when the minute is over, also when
// nothing more is written by then. A precise timer: a coarse one may end a
// minute seconds early, and the next share's minute then begins within the
// same 60 s as this one's.
template <class W>
W opened(qint64 now, std::function<void(quint64 serial)> atEnd) {
    W w;
    w.start = now;
    w.serial = ++lastSerial;
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(kWindowMs, Qt::PreciseTimer, app, [atEnd = std::move(atEnd), serial = w.serial] { atEnd(serial); });
    return w;
}

void countLeftOut(Share& share, const QString& address) {
    ++share.leftOut;
    share.by.add(address);
}

// The source has written its lines or its bytes of the minute.
bool spent(const Window& w) { return w.written >= kLinesPerMinute || w.bytes >= kSourceBytesPerMinute; }

// Counts a line of `source` against its address and the share of its
// kind; false when they are spent this minute. `whatever`: the line is
// written all the same (a group's first line was), and only counted.
// `quietly`: a refusal is not counted (the line waits for its reserve).
bool counted(const Source& source, qint64 bytes, bool whatever, bool quietly = false) {
    const qint64 now = appclock::monotonicMs();
    const Source of{source.address, source.named};
    auto it = windows.find(of);
    if (it != windows.end() && now - it->start >= kWindowMs) {
        settle(of);
        it = windows.end();
    }
    std::optional<Share>& share = shares[of.named];
    if (share && now - share->start >= kWindowMs) settleShare(of.named);
    if (!whatever && it != windows.end() && spent(*it)) {
        if (!quietly) ++it->leftOut;
        return false;
    }
    // Past the share, a line opens no window of its source: a peer that
    // takes address after address costs a count, not a window each.
    if (!whatever && share && share->bytes >= kAllBytesPerMinute) {
        if (!quietly) countLeftOut(*share, of.address);
        return false;
    }
    if (!share)
        share = opened<Share>(now, [named = of.named](quint64 serial) {
            if (shares[named] && shares[named]->serial == serial) settleShare(named);
        });
    if (it == windows.end())
        it = windows.insert(of, opened<Window>(now, [of](quint64 serial) {
                                const auto w = windows.constFind(of);
                                if (w != windows.cend() && w->serial == serial) settle(of);
                            }));
    ++it->written;
    it->bytes += bytes;
    share->bytes += bytes;
    return true;
}

// The lines a group refuses are left out as its first was: of their
// source's minute when the source had spent its own, else of the share's.
// A source that wrote a line within its minute before the share ran out
// has spent nothing of its own, and its minute line would say it had.
void leftOutOfGroup(const Source& source) {
    const auto it = windows.find(Source{source.address, source.named});
    if (it != windows.end() && spent(*it)) ++it->leftOut;
    else if (shares[source.named]) countLeftOut(*shares[source.named], source.address);
}
}  // namespace

void LeftOutBy::add(const QString& who) {
    const auto it = of.find(who);
    if (it != of.end()) ++*it;
    else if (of.size() < kCountedApart) of.insert(who, 1);
    else ++elsewhere;
}

QString LeftOutBy::most(const QString& others) const {
    QList<std::pair<qint64, QString>> ranked;
    ranked.reserve(of.size());
    for (auto it = of.cbegin(); it != of.cend(); ++it) ranked.append({it.value(), it.key()});
    const qsizetype named = std::min<qsizetype>(kNamedInMinuteLine, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + named, ranked.end(),
                      [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    QStringList parts;
    for (qsizetype i = 0; i < named; ++i)
        parts << QStringLiteral("%1 (%2)").arg(ranked[i].second, QString::number(ranked[i].first));
    qint64 rest = elsewhere;
    for (qsizetype i = named; i < ranked.size(); ++i) rest += ranked[i].first;
    const qsizetype apart = ranked.size() - named;
    QString text = QStringLiteral("; most by ") + parts.join(QStringLiteral(", "));
    if (elsewhere > 0)
        text += QStringLiteral(", and %1 by more than %2 other %3").arg(rest).arg(apart).arg(others);
    else if (apart > 0)
        text += QStringLiteral(", and %1 by %2 other %3").arg(rest).arg(apart).arg(others);
    return text;
}

bool takenBySharesQuietly(const Source& source, qint64 bytes) { return counted(source, bytes, false, true); }

Scope::Scope(Source source) : source_(std::move(source)), level_(loopLevel()), outer_(innermost) { innermost = this; }

Scope::~Scope() { innermost = outer_; }

const Scope* Scope::standing() { return innermost && innermost->level_ == loopLevel() ? innermost : nullptr; }

Source current() {
    const Scope* scope = Scope::standing();
    return scope ? scope->source_ : Source{};
}

Group::Group() : scope_(Scope::standing()), uncaught_(std::uncaught_exceptions()) {
    if (!scope_ || scope_->grouped_) return;
    began_ = true;
    scope_->grouped_ = true;
    scope_->groupAdmitted_.reset();
}

Group::~Group() {
    if (!began_ || std::uncaught_exceptions() > uncaught_) return;
    scope_->grouped_ = false;
    scope_->groupAdmitted_.reset();
}

bool admitted(const QString& text) {
    const Scope* scope = Scope::standing();
    if (!scope || scope->source_.address.isEmpty()) return true;
    const qint64 bytes = logwriter::entrySize(text);
    if (!scope->grouped_ && scope->source_.reserve != 0) return reserves::admit(scope->source_, text, bytes);
    if (!scope->grouped_) return counted(scope->source_, bytes, false);
    if (!scope->groupAdmitted_) return *(scope->groupAdmitted_ = counted(scope->source_, bytes, false));
    if (*scope->groupAdmitted_) return counted(scope->source_, bytes, true);
    leftOutOfGroup(scope->source_);
    return false;
}

void flush() {
    reserves::flush();
    for (const Source& source : windows.keys()) settle(source);
    settleShare(false);
    settleShare(true);
}

void reset() {
    windows.clear();
    reserves::reset();
    shares[0].reset();
    shares[1].reset();
}
}  // namespace logbudget

namespace modGlobalFunctions {

QString funGetTimeStamp() {
    const QDateTime t = appclock::nowUtc();
    const QDate d = t.date();
    const QTime h = t.time();
    return twoDigits(d.year() % 100) + twoDigits(d.month()) + twoDigits(d.day()) + u'.' + twoDigits(h.hour()) +
           twoDigits(h.minute()) + twoDigits(h.second()) + u'.' + QStringLiteral("%1").arg(h.msec(), 3, 10, QLatin1Char('0'));
}

QString funLogText(const QString& outside) {
    if (outside.size() <= kLogTextLimit) return outside;
    return outside.left(kLogTextLimit) + QStringLiteral("… (%1 characters)").arg(outside.size());
}

void subDebugTrace(const QString& text) {
    qCDebug(lcTrace).noquote() << appinfo::programName() + u' ' + funGetTimeStamp() + QStringLiteral(" - ") + text;
}

bool subWriteLog(const QString& text, const QString& path) {
    return logbudget::admitted(text) && logwriter::write(text, path);
}

bool subWriteOwnLog(const QString& text) { return logwriter::write(text, QString()); }

}  // namespace modGlobalFunctions

