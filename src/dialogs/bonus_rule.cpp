#include "dialogs/bonus_rule.h"

#include <algorithm>
#include <cmath>

namespace dialogs {

double roundMoney(double amount) { return std::round(amount * 10000.0) / 10000.0; }

namespace {
// Whole multiples of the threshold in an amount. The amounts are exact to
// four decimals; a quotient a hair below a whole number is that number.
double multiples(double amount, double threshold) { return std::floor(amount / threshold + 1e-9); }
}  // namespace

BonusOutcome applyBonus(const BonusRule& rule, double paidBefore, double price, bool unlimitedTariff) {
    BonusOutcome out;
    const double before = roundMoney(paidBefore);
    out.paidAfter = roundMoney(before + roundMoney(price));
    const double threshold = roundMoney(rule.threshold);
    if (!(threshold > 0) || !rule.active || unlimitedTariff) return out;
    const double crossed = multiples(out.paidAfter, threshold) - multiples(before, threshold);
    if (crossed > 0) {
        out.steps = static_cast<qint32>(std::min(crossed, 32767.0));
        out.bonus = out.steps * rule.bonusTime;
    }
    return out;
}

}  // namespace dialogs
