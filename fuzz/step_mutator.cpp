// libFuzzer's mutations work on bytes; what breaks the booking is usually
// the order of whole messages and steps (a tick that does not come between
// two reports, a payment before a resume, a name that is never reported).
// Half of the mutations therefore take the input apart into its steps and
// messages (link_script.h) and delete, repeat, move or swap one of them,
// insert a step, or move one workstation's stretch (its choice and what
// follows up to the next choice) to another moment, as when its report
// arrives while another workstation plays, or move a reported credit by a
// little (what a workstation spends between two reports or in a break, or
// counts ahead of the program's clock), which turns a report that took a sale in exactly into one that played on;
// the other half are libFuzzer's own.
#include "server/protocol.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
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

const char kSteps[] = {'1', '2', '3', '.', '.', '.', '~', '!', '+', '$', '-', '*', '*', 'q', '/', '?', '>', ',', ')', ')',
                        ']', '0', 'c', 'm', 'k', '%', '(', '{', '<', '^', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I',
                        'J', 'K', 'L', 'M', 'N'};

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

// A credit report ("RemainingTime", "ForceCardUpdate") whose figure moves
// by a second to an hour, down or up.
template <class Pick>
void nudgeCredit(QList<QByteArray>& u, Pick pick) {
    const QByteArray tags[] = {QByteArray(protocol::in::RemainingTime), QByteArray(protocol::in::ForceCardUpdate)};
    QList<qsizetype> reports;
    for (qsizetype i = 0; i < u.size(); ++i)
        for (const QByteArray& tag : tags)
            if (u.at(i).startsWith(tag)) reports << i;
    if (reports.isEmpty()) return;
    QByteArray& report = u[reports.at(pick(reports.size()))];
    const qsizetype from = protocol::kTagLength;
    qsizetype to = from;
    while (to < report.size() && (std::isdigit(static_cast<unsigned char>(report[to])) || report[to] == '.')) ++to;
    bool ok = false;
    const double figure = report.mid(from, to - from).toDouble(&ok);
    if (!ok) return;
    // A second, 6 s (0.5 % of twenty minutes: a clock running ahead), 20 s,
    // a minute, twelve minutes, an hour.
    const double steps[] = {1.0 / 86400, 6.0 / 86400, 20.0 / 86400, 1.0 / 1440, 12.0 / 1440, 1.0 / 24};
    const double moved = figure + (pick(2) ? 1 : -1) * steps[pick(std::size(steps))];
    report.replace(from, to - from, QByteArray::number(std::max(0.0, moved), 'g', 12));
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    std::minstd_rand rng(seed);
    if (size < 2 || rng() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    QList<QByteArray> u = units(QByteArray(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1)));
    const auto pick = [&](qsizetype n) { return static_cast<qsizetype>(rng() % static_cast<unsigned>(n)); };
    switch (rng() % 7) {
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
    default:
        u.insert(pick(u.size() + 1), QByteArray("\n") + kSteps[rng() % sizeof kSteps]);
        break;
    }
    const QByteArray joined = u.join();
    const size_t n = std::min(maxSize - 1, static_cast<size_t>(joined.size()));
    std::memcpy(data + 1, joined.constData(), n);
    return n + 1;
}
