// libFuzzer's mutations work on bytes; what breaks the booking is usually
// the order of whole messages and steps (a tick that does not come between
// two reports, a payment before a resume, a name that is never reported).
// Half of the mutations therefore take the input apart into its steps and
// messages (link_script.h) and delete, repeat, move or swap one of them,
// insert a step, or move one workstation's stretch (its choice and what
// follows up to the next choice) to another moment, as when its report
// arrives while another workstation plays, or move a reported credit by a
// little (what a workstation spends between two reports or in a break, or
// counts ahead of the program's clock), which turns a report that took a sale in exactly into one that played on,
// or set a reported credit to a threshold of the money code a second or a
// tolerance to either side (what readings may take since the report before
// it, that report again, the time played, a sale taken in exactly, 0), or
// insert a sale to a self-service balance; the other half are libFuzzer's
// own.
#include "server/protocol.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

// The input after its first byte, cut into steps ("\n" and a character) and
// messages (up to their end tag); text that is neither stays one piece.
QList<QByteArray> units(const QByteArray& text) {
    QList<QByteArray> out;
    const QByteArray end(protocol::kEndTag);
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            out << text.mid(at, 2);
            at += 2;
            continue;
        }
        qsizetype stop = text.indexOf(end, at);
        const qsizetype step = text.indexOf('\n', at);
        stop = stop < 0 ? text.size() : stop + end.size();
        if (step >= 0 && step < stop) stop = step;
        out << text.mid(at, stop - at);
        at = stop;
    }
    return out;
}

const char kSteps[] = {'1', '2', '3', '.', '.', '.', '~', '!', '+', '$', '-', '*', '*', 'q', 'e', 'p', '/', '?', '>', ',', ')', ')',
                        ']', '0', 'c', 'm', 'k', '%', '(', '{', '<', 't', 'T', '^', '_', 'x', 'A', 'B', 'C', 'D', 'E', 'F',
                        'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N'};

bool isChoice(const QByteArray& unit) {
    return unit.size() == 2 && unit[0] == '\n' && unit[1] >= '1' && unit[1] <= '3';
}

// Moves a workstation's stretch to the moment `pick` chooses; the
// workstation chosen there is chosen again after it, so that what follows
// still comes from it.
template <class Pick>
void moveStretch(QList<QByteArray>& u, Pick pick) {
    QList<qsizetype> choices;
    for (qsizetype i = 0; i < u.size(); ++i)
        if (isChoice(u.at(i))) choices << i;
    if (choices.isEmpty()) return;
    const qsizetype from = choices.at(pick(choices.size()));
    qsizetype end = from + 1;
    while (end < u.size() && !isChoice(u.at(end))) ++end;
    QList<QByteArray> stretch = u.mid(from, end - from);
    u.remove(from, end - from);
    const qsizetype at = pick(u.size() + 1);
    QByteArray chosen("\n1");
    for (qsizetype i = 0; i < at; ++i)
        if (isChoice(u.at(i))) chosen = u.at(i);
    if (at < u.size() && !isChoice(u.at(at))) stretch << chosen;
    for (qsizetype i = 0; i < stretch.size(); ++i) u.insert(at + i, stretch.at(i));
}

// A credit report ("RemainingTime", "ForceCardUpdate").
bool isCreditReport(const QByteArray& unit) {
    return unit.startsWith(QByteArray(protocol::in::RemainingTime)) || unit.startsWith(QByteArray(protocol::in::ForceCardUpdate));
}

// The figure of a credit report, if it reads as one, and where its text ends.
std::optional<double> figure(const QByteArray& report, qsizetype* end = nullptr) {
    const qsizetype from = protocol::kTagLength;
    qsizetype to = from;
    while (to < report.size() && (std::isdigit(static_cast<unsigned char>(report[to])) || report[to] == '.' ||
                                  report[to] == 'e' || report[to] == '-' || report[to] == '+'))
        ++to;
    bool ok = false;
    const double v = report.mid(from, to - from).toDouble(&ok);
    if (end) *end = to;
    return ok ? std::optional<double>(v) : std::nullopt;
}

// The report's figure written anew, never below 0.
void setFigure(QByteArray& report, double v) {
    qsizetype end = 0;
    if (!figure(report, &end)) return;
    report.replace(protocol::kTagLength, end - protocol::kTagLength, QByteArray::number(std::max(0.0, v), 'g', 17));
}

template <class Pick>
qsizetype anyCreditReport(const QList<QByteArray>& u, Pick pick) {
    QList<qsizetype> reports;
    for (qsizetype i = 0; i < u.size(); ++i)
        if (isCreditReport(u.at(i))) reports << i;
    return reports.isEmpty() ? -1 : reports.at(pick(reports.size()));
}

// A credit report whose figure moves by a second to an hour, down or up.
template <class Pick>
void nudgeCredit(QList<QByteArray>& u, Pick pick) {
    const qsizetype at = anyCreditReport(u, pick);
    if (at < 0) return;
    const auto was = figure(u.at(at));
    if (!was) return;
    // A second, 6 s (0.5 % of twenty minutes: a clock running ahead), 20 s,
    // a minute, twelve minutes, an hour.
    const double steps[] = {1.0 / 86400, 6.0 / 86400, 20.0 / 86400, 1.0 / 1440, 12.0 / 1440, 1.0 / 24};
    setFigure(u[at], *was + (pick(2) ? 1 : -1) * steps[pick(std::size(steps))]);
}

constexpr double kSecond = 1.0 / 86400;

// A credit report whose figure becomes a threshold of the money code, a
// second or a tolerance of credits (1e-9 of a day) to either side, or on it:
// from the report before it (P), the time that passed between them by the
// steps (T), the time sold meanwhile (S) and the fastest a count may fall at
// the ratios set (R): P less what readings may take (T x R x 1.01 and 5 s),
// P itself (the same count again), P less T (time played exactly), P and S
// less either (a sale taken in exactly, or at the allowance), and 0.
template <class Pick>
void creditAtAThreshold(QList<QByteArray>& u, Pick pick) {
    const qsizetype at = anyCreditReport(u, pick);
    if (at < 0) return;
    double passed = 0, sold = 0, rate = 1;
    std::optional<double> before;
    for (qsizetype i = 0; i < at; ++i) {
        const QByteArray& unit = u.at(i);
        if (isCreditReport(unit)) {
            before = figure(unit);
            passed = sold = 0;
        } else if (unit.size() == 2 && unit[0] == '\n') {
            switch (unit[1]) {
            case ',': passed += kSecond; break;
            case ')': passed += 60 * kSecond; break;
            case '>': passed += 720 * kSecond; break;
            case ']': passed += 1200 * kSecond; break;
            case '~': passed += 30.5 * kSecond; break;
            case '*': sold += 1.0 / 24; break;
            case 'q': sold += 1.0 / 96; break;
            case '%': case '<': rate = 1; break;
            case '(': rate = 1.5; break;
            case '{': rate = 2; break;
            default: break;
            }
        }
    }
    const double p = before.value_or(0);
    const double most = passed * rate * 1.01 + 5 * kSecond;
    const double thresholds[] = {0, p, p - most, p - passed, p + sold - passed, p + sold - most};
    const double offsets[] = {-kSecond, kSecond, -2e-9, -0.5e-9, 0.5e-9, 2e-9, 0};
    setFigure(u[at], thresholds[pick(std::size(thresholds))] + offsets[pick(std::size(offsets))]);
}

// A sale to the chosen workstation's self-service balance: the kind it
// reports, then the counter's sale of an hour or a quarter.
template <class Pick>
void selfServiceSale(QList<QByteArray>& u, Pick pick) {
    const QByteArray kind = QByteArray(protocol::in::SessionType) + '5' + protocol::kEndTag;
    const qsizetype at = pick(u.size() + 1);
    u.insert(at, pick(2) ? QByteArray("\n*") : QByteArray("\nq"));
    u.insert(at, kind);
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    std::minstd_rand rng(seed);
    if (size < 2 || rng() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    QList<QByteArray> u = units(QByteArray(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1)));
    const auto pick = [&](qsizetype n) { return static_cast<qsizetype>(rng() % static_cast<unsigned>(n)); };
    switch (rng() % 9) {
    case 0:
        if (!u.isEmpty()) u.removeAt(pick(u.size()));
        break;
    case 1:
        if (!u.isEmpty()) {
            const qsizetype i = pick(u.size());
            u.insert(i, u.at(i));
        }
        break;
    case 2:
        if (u.size() > 1) {
            const QByteArray moved = u.takeAt(pick(u.size()));
            u.insert(pick(u.size() + 1), moved);
        }
        break;
    case 3:
        if (u.size() > 1) {
            const qsizetype i = pick(u.size() - 1);
            u.swapItemsAt(i, i + 1);
        }
        break;
    case 4: moveStretch(u, pick); break;
    case 5: nudgeCredit(u, pick); break;
    case 6: creditAtAThreshold(u, pick); break;
    case 7: selfServiceSale(u, pick); break;
    default:
        u.insert(pick(u.size() + 1), QByteArray("\n") + kSteps[rng() % sizeof kSteps]);
        break;
    }
    const QByteArray joined = u.join();
    const size_t n = std::min(maxSize - 1, static_cast<size_t>(joined.size()));
    std::memcpy(data + 1, joined.constData(), n);
    return n + 1;
}
