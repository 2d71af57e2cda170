#pragma once
// The bonus rule of a recharge sale: an account whose cumulated payments
// cross one or more multiples of the threshold earns the bonus time once per
// multiple crossed. Money is summed in double precision and kept at the four
// decimals the income journal stores, so that a long history of payments
// neither drifts nor misses a multiple.

#include <QtGlobal>

namespace dialogs {

struct BonusRule {
    bool active = false;     // "Bonus active" is 1
    double threshold = 0;    // "Bonus threshold": no bonus unless above 0
    double bonusTime = 0;    // "Bonus time" per multiple crossed (day number)
};

struct BonusOutcome {
    double paidAfter = 0;  // the paid total with this unit's price
    qint32 steps = 0;      // multiples of the threshold crossed by this unit
    double bonus = 0;      // steps x bonus time
};

// An amount at the four decimals money is stored with.
double roundMoney(double amount);

// One unit of price `price` sold to an account that had paid `paidBefore`.
// An unlimited tariff never earns a bonus; the paid total advances anyway.
BonusOutcome applyBonus(const BonusRule& rule, double paidBefore, double price, bool unlimitedTariff);

}  // namespace dialogs
