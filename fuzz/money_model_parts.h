#pragma once
// What the parts of the money model (money_model.cpp and model_*.cpp)
// share: the bounds and roundings they read the books with, and small
// comparisons of text and states.

#include "model_readers.h"
#include "money_rules.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cmath>

namespace fuzzlink::modelparts {

constexpr double kMsPerDay = 86'400'000;
// Report timing: a workstation's count may run this far ahead of the time
// that passed.
constexpr double kTiming = 5.0 / 86'400;
// Sums of credits: a difference below this is none (the server's stated
// tolerance for every comparison of time credit).
constexpr double kNoise = kCreditTolerance;
constexpr qint32 kMinVersion = 1009300;
// A workstation's clock may run this much ahead of the program's between
// two counts.
constexpr double kFastest = 1.01;
// The last day number of the calendar (year 9999): no count or sale is
// larger.
constexpr double kLastDay = 2'958'465;
constexpr double kFirstDay = -657'434;  // year 100
// The most links a stored count may name.
constexpr qint64 kMostLinks = 1'000'000'000;
// A resume waits this long for its workstation's name, and at most so many.
constexpr qint64 kNameWaitMs = 10'000;
constexpr int kMostWaiting = 4;
constexpr int kPasswordWidth = 20;
// What the model writes for a settled row's label: the rows are compared
// on whether they have one.
inline const QString kSettled = QStringLiteral("settled");

// Differences the books may hold beyond rounding.
constexpr double kDayRounding = 1e-6;
constexpr double kMoneyRounding = 0.01;
// A stretch that goes on is written as seen going on at least this often.
constexpr double kStillSeenEvery = 10.0 / 86'400;

inline bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The database's comparison without letter case: ASCII letters only.
inline bool sameAsciiText(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto fold = [](QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z' ? QChar(c.unicode() + 32) : c; };
        if (fold(a.at(i)) != fold(b.at(i))) return false;
    }
    return true;
}

inline QString number(double v) { return QString::number(v, 'g', 12); }

inline QString shown(const QVariant& v) { return v.isNull() ? QStringLiteral("none") : number(v.toDouble()); }

inline bool near(double a, double b, double rounding) { return a == b || std::abs(a - b) <= rounding; }

inline bool still(qint16 state) { return state < 5 || state > 7; }
inline bool pause(qint16 state) { return state >= 9 && state <= 11; }

// Field `i` of a message; one the message lacks makes it malformed.
inline const QString& at(const QStringList& f, int i) {
    if (i >= f.size()) throw readers::Malformed{};
    return f.at(i);
}

}  // namespace fuzzlink::modelparts
