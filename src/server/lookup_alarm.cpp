#include "server/lookup_alarm.h"

#include "core/clock.h"
#include "core/logger.h"
#include "core/resources.h"
#include "core/statusbar.h"
#include "server/lookup_throttle.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <deque>
#include <limits>
#include <vector>

namespace lookupalarm {
namespace {
using lookupthrottle::kQuietMs;
using lookupthrottle::kTrustedFailures;
using lookupthrottle::kWindowMs;

const QString kNoticeKey = QStringLiteral("LOOKUP_GUESSES");

struct Failure {
    qint64 at;  // when it was judged
    QString address;
    bool own;  // a regular's at that address, its workstation's success after it
};

// A regular's failure waiting for its workstation's success.
struct Waiting {
    qint64 at;
    QString address;
    QByteArray regular;
};

struct Figures {
    int failed = 0;
    int addresses = 0;
};

struct State {
    // The failures of the last kQuietMs: the café's bound keeps them few.
    std::deque<Failure> kept;
    // The regulars' failures of the last kSparedWithinMs not yet followed by
    // a success, in their order: as few.
    std::deque<Waiting> waiting;
    bool up = false;
    qint64 activeAt = 0;   // the last failure that counts, or wait
    Figures peak;          // the most failures in a minute while up
    bool stopTold = false;  // the line that says they stopped is written
    qint64 noticeDueAt = 0;
    qint64 lineDueAt = 0;
};
State& state() {
    static State s;
    return s;
}

void forgetOld(qint64 now) {
    auto& kept = state().kept;
    while (!kept.empty() && kept.front().at <= now - kQuietMs) kept.pop_front();
}

// The addresses whose failures kept are spread thin over the café's own
// workstations: every one a regular's at that address, and a few.
QSet<QString> thinAddresses() {
    struct Seen {
        int failed = 0;
        bool own = true;
    };
    QHash<QString, Seen> by;
    for (const Failure& f : state().kept) {
        Seen& e = by[f.address];
        ++e.failed;
        e.own = e.own && f.own;
    }
    QSet<QString> thin;
    for (auto it = by.constBegin(); it != by.constEnd(); ++it)
        if (it->own && it->failed <= kFewFailures) thin.insert(it.key());
    return thin;
}

// The failures that count since `since`: how many, and from how many
// addresses, and the addresses by what failed, most first.
std::vector<std::pair<int, QString>> byAddress(qint64 since, Figures* fig) {
    const QSet<QString> thin = thinAddresses();
    QHash<QString, int> by;
    int failed = 0;
    for (const Failure& f : state().kept)
        if (f.at > since && !thin.contains(f.address)) {
            ++by[f.address];
            ++failed;
        }
    std::vector<std::pair<int, QString>> most;
    for (auto it = by.constBegin(); it != by.constEnd(); ++it) most.emplace_back(it.value(), it.key());
    std::sort(most.begin(), most.end(),
              [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
    *fig = {failed, static_cast<int>(most.size())};
    return most;
}

// The addresses whose failures count that failed more than a customer who
// mistypes within kQuietMs (past kTrustedFailures), the most first, with
// their failures of the ten minutes: the address named is the one that
// failed most in them, whatever the last minute's.
std::vector<std::pair<int, QString>> pastMistakes(Figures* all) {
    auto most = byAddress(std::numeric_limits<qint64>::min(), all);
    std::erase_if(most, [](const auto& m) { return m.first <= kTrustedFailures; });
    return most;
}

// When the last failure that counts came; the last wait (or moment of one
// waiting) when none is kept.
qint64 lastCounted() {
    const State& s = state();
    const QSet<QString> thin = thinAddresses();
    for (auto it = s.kept.rbegin(); it != s.kept.rend(); ++it)
        if (!thin.contains(it->address)) return it->at;
    return s.activeAt;
}

void notePeak(qint64 now) {
    Figures fig;
    byAddress(now - kWindowMs, &fig);
    if (fig.failed > state().peak.failed) state().peak = fig;
}

// When the last failure that counts came, as the wall clock read then.
QDateTime stoppedAt(qint64 now) { return appclock::now().addMSecs(lastCounted() - now); }

void showNotice(qint64 now) {
    State& s = state();
    notePeak(now);
    Figures fig;
    byAddress(now - kWindowMs, &fig);
    QString text;
    if (fig.failed > 0) {
        Figures all;
        const auto named = pastMistakes(&all);
        text = named.empty()
                   ? modFunctions::funLoadResString(11048, QString::number(fig.failed), QString::number(fig.addresses))
                   : modFunctions::funLoadResString(11047, QString::number(fig.failed), QString::number(fig.addresses),
                                                    named.front().second);
    } else {
        text = modFunctions::funLoadResString(11049, QString::number(s.peak.failed), QString::number(s.peak.addresses),
                                              stoppedAt(now).toString(QStringLiteral("HH:mm")));
    }
    text.prepend(modFunctions::funLoadResString(10369));
    if (auto notice = colStatusBarMessages.item(kNoticeKey)) {
        notice->Text = text;
    } else {
        auto made = std::make_shared<clsStatusBarMessage>();
        made->Text = text;
        made->ImageIndex = 3;
        made->StaysInView = true;
        modFunctions::funStatusBarMessageAdd(std::move(made), kNoticeKey);
    }
    s.noticeDueAt = now + kRefreshMs;
}

void writeLine(qint64 now) {
    State& s = state();
    Figures fig;
    byAddress(now - kWindowMs, &fig);
    QString line = QStringLiteral("modFunctions.funCheckCardBalance: ");
    if (fig.failed == 0) {
        if (s.stopTold) return;
        s.stopTold = true;
        line += QStringLiteral("no card or member look-up failed in the last minute; the last failed %1 s ago, at most "
                               "%2 in a minute from %3 addresses")
                    .arg((now - lastCounted()) / 1000)
                    .arg(s.peak.failed)
                    .arg(s.peak.addresses);
    } else {
        s.stopTold = false;
        QStringList names;
        Figures all;
        const auto named = pastMistakes(&all);
        int rest = all.failed;
        for (const auto& [failed, address] : named) {
            if (names.size() == kNamedInLine) break;
            names << QStringLiteral("%1 (%2)").arg(address).arg(failed);
            rest -= failed;
        }
        line += QStringLiteral("%1 card and member look-ups failed in the last minute from %2 addresses, %3 in the "
                               "last ten minutes, ")
                    .arg(fig.failed)
                    .arg(fig.addresses)
                    .arg(all.failed);
        if (names.isEmpty())
            line += QStringLiteral("none more than %1 times from one address").arg(kTrustedFailures);
        else
            line += QStringLiteral("most by ") + names.join(QStringLiteral(", ")) +
                    (rest > 0 ? QStringLiteral(" and %1 by other addresses").arg(rest) : QString());
        line += QStringLiteral("; look-ups past %1 failures a minute from an address, or %2 in the café, wait their turn")
                    .arg(lookupthrottle::kFreeFailures)
                    .arg(lookupthrottle::kCafeFailuresPerMinute);
    }
    const logbudget::Own own;
    modGlobalFunctions::subWriteLog(line);
}

void raise(qint64 at) {
    State& s = state();
    s.up = true;
    s.activeAt = at;
    s.stopTold = false;
    s.peak = {};
    notePeak(at);
    // Raised by a wait after its failures' minute: what they were.
    if (s.peak.failed == 0) byAddress(at - kQuietMs, &s.peak);
    showNotice(at);
    s.lineDueAt = at + kWindowMs / 2;
}

// A failure judged at `at`: `own`, a regular's that its workstation's
// success followed.
void judge(qint64 at, const QString& address, bool own) {
    State& s = state();
    forgetOld(at);
    s.kept.push_back({at, address, own});
    if (own && thinAddresses().contains(address)) return;
    if (s.up) {
        s.activeAt = at;
        notePeak(at);
        return;
    }
    Figures minute, ten;
    byAddress(at - kWindowMs, &minute);
    byAddress(std::numeric_limits<qint64>::min(), &ten);
    if (minute.failed >= kFailuresPerMinute || ten.failed >= kFailuresPerTenMinutes) raise(at);
}

// The regulars' failures that no success followed within kSparedWithinMs
// count, each from the moment its time ran out.
void judgeUnspared(qint64 now) {
    auto& waiting = state().waiting;
    while (!waiting.empty() && waiting.front().at + kSparedWithinMs <= now) {
        const Waiting w = std::move(waiting.front());
        waiting.pop_front();
        judge(w.at + kSparedWithinMs, w.address, false);
    }
}
}  // namespace

void failed(qint64 at, const QString& address, const QByteArray& regular) {
    judgeUnspared(at);
    if (regular.isEmpty()) return judge(at, address, false);
    // In the order of their moments: a turn made late is told at its own.
    auto& waiting = state().waiting;
    const auto later = std::upper_bound(waiting.begin(), waiting.end(), at,
                                        [](qint64 moment, const Waiting& w) { return moment < w.at; });
    waiting.insert(later, {at, address, regular});
}

void succeeded(qint64 at, const QByteArray& workstation) {
    judgeUnspared(at);
    auto& waiting = state().waiting;
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (it->regular != workstation) {
            ++it;
            continue;
        }
        const QString address = it->address;
        it = waiting.erase(it);
        judge(at, address, true);
    }
}

bool awaitsSuccess() { return !state().waiting.empty(); }

void waited(qint64 at) {
    State& s = state();
    if (s.up) s.activeAt = at;
    else raise(at);
}

void tick(qint64 now, bool waiting) {
    State& s = state();
    judgeUnspared(now);
    if (!s.up) return;
    forgetOld(now);
    if (waiting) s.activeAt = std::max(s.activeAt, now);
    if (now - s.activeAt >= kQuietMs) {
        s.up = false;
        s.noticeDueAt = s.lineDueAt = 0;
        modFunctions::subStatusBarMessageRemove(kNoticeKey);
        return;
    }
    if (s.lineDueAt <= now) {
        writeLine(now);
        s.lineDueAt = now + kWindowMs;
    }
    if (s.noticeDueAt <= now) showNotice(now);
}

qint64 dueAt() {
    const State& s = state();
    const qint64 judged = s.waiting.empty() ? -1 : s.waiting.front().at + kSparedWithinMs;
    if (!s.up) return judged;
    const qint64 due = std::min({s.noticeDueAt, s.lineDueAt, s.activeAt + kQuietMs});
    return judged < 0 ? due : std::min(due, judged);
}

int failuresKept() { return static_cast<int>(state().kept.size() + state().waiting.size()); }

void reset() { state() = State{}; }
}  // namespace lookupalarm
