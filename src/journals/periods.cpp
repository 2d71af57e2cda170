/*
 * Maps a period option to its first and last calendar day as of today, then to day-number
 * instants; periodInstants goes through periodDays, so both always agree on the days.
 */
#include "journals/periods.h"

#include "core/clock.h"

namespace journals {

std::pair<QDate, QDate> periodDays(int option, const QDate& today, const QDate& pickerStart, const QDate& pickerEnd) {
    switch (option) {
    case 1: {
        // Back to the latest Sunday (today included), then to the Monday before it.
        QDate last = today;
        while (last.dayOfWeek() != Qt::Sunday) last = last.addDays(-1);
        // Walks back from that Sunday, so the week is the six days before it plus the Sunday.
        QDate first = last;
        while (first.dayOfWeek() != Qt::Monday) first = first.addDays(-1);
        return {first, last};
    }
    case 2: return {today.addDays(-29), today};
    case 3: {
        QDate last = today;
        while (last.month() == today.month()) last = last.addDays(-1);
        return {last.addDays(1 - last.day()), last};
    }
    case 4: return {today.addDays(-364), today};
    case 5: return {QDate(today.year(), 1, 1), today};
    case 6: return {pickerStart, pickerEnd};
    case 7: return {today, today};
    case 8: return {today.addDays(-1), today.addDays(-1)};
    default: return {today.addDays(-6), today};
    }
}

std::pair<double, double> periodInstants(int option, const QDate& today, const QDate& pickerStart, const QDate& pickerEnd) {
    const auto [first, last] = periodDays(option, today, pickerStart, pickerEnd);
    return {toDayNumber(QDateTime(first, QTime(0, 0))), toDayNumber(QDateTime(last, QTime(23, 59, 59)))};
}

}  // namespace journals
