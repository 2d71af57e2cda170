// The bonus rule of a recharge sale as a pure function.
#include "dialogs/bonus_rule.h"
#include "support/day_units.h"

#include <gtest/gtest.h>

using namespace dialogs;

namespace {
}

TEST(BonusRule, WorkedExampleEarnsOnceOnTheUnitThatCrossesTheThreshold) {
    // Each full 100 paid earns half an hour. 180 plus 25 reaches 205 and crosses 200 once, so one
    // step is earned.
    const BonusRule rule{true, 100, kHalfHour};
    const BonusOutcome first = applyBonus(rule, 180, 25, false);
    EXPECT_DOUBLE_EQ(first.paidAfter, 205);
    EXPECT_EQ(first.steps, 1);
    EXPECT_DOUBLE_EQ(first.bonus, kHalfHour);
    // The second sale starts from the first one's total. 205 plus 25 reaches 230 and crosses no
    // multiple of 100, so nothing more is earned.
    const BonusOutcome second = applyBonus(rule, first.paidAfter, 25, false);
    EXPECT_DOUBLE_EQ(second.paidAfter, 230);
    EXPECT_EQ(second.steps, 0);
    EXPECT_EQ(second.bonus, 0);
}

TEST(BonusRule, CasesOfTheThreshold) {
    struct Case {
        const char* what;
        BonusRule rule;
        double paid, price;
        bool unlimited;
        qint32 steps;
        double paidAfter;
    };
    // The total paid grows by the price in every case, even with the rule off, no threshold or an
    // unlimited tariff. Only the steps drop to zero. For example, 90 plus 250 passes 100, 200 and
    // 300: three steps.
    const Case cases[] = {
        {"one unit crosses three multiples", {true, 100, 1}, 90, 250, false, 3, 340},
        {"reaching the multiple exactly counts", {true, 100, 1}, 99.5, 0.5, false, 1, 100},
        {"a free unit on a multiple earns nothing", {true, 100, 1}, 100, 0, false, 0, 100},
        {"the third unit of 20 crosses 50", {true, 50, 1}, 40, 20, false, 1, 60},
        {"rule switched off", {false, 100, 1}, 90, 250, false, 0, 340},
        {"no threshold", {true, 0, 1}, 90, 250, false, 0, 340},
        {"an unlimited tariff never earns", {true, 100, 1}, 90, 250, true, 0, 340},
        {"cents that float sums would lose", {true, 0.3, 1}, 0.1, 0.2, false, 1, 0.3},
    };
    for (const Case& c : cases) {
        const BonusOutcome out = applyBonus(c.rule, c.paid, c.price, c.unlimited);
        EXPECT_EQ(out.steps, c.steps) << c.what;
        EXPECT_DOUBLE_EQ(out.paidAfter, c.paidAfter) << c.what;
        // The bonus is always the steps times bonusTime, so every case without steps expects no
        // bonus.
        EXPECT_DOUBLE_EQ(out.bonus, c.steps * c.rule.bonusTime) << c.what;
    }
}

// Ten thousand sales of 19.99: a single-precision total ends at 199,885.31;
// the rule's total is exact and crosses every multiple of 1,000 once.
TEST(BonusRule, ALongHistoryOfPaymentsNeitherDriftsNorMissesAMultiple) {
    const BonusRule rule{true, 1000, 1};
    double paid = 0;
    qint64 steps = 0;
    float single = 0;
    // Ten thousand sales of 19.99 make 199,900. That crosses the multiples 1,000 through 199,000
    // but never reaches 200,000, hence 199 steps.
    for (int i = 0; i < 10000; ++i) {
        const BonusOutcome out = applyBonus(rule, paid, 19.99f, false);
        paid = out.paidAfter;
        steps += out.steps;
        single += 19.99f;
    }
    // The price arrives as the float 19.99f, yet the total must come out at 199,900 within
    // EXPECT_DOUBLE_EQ's four units in the last place.
    EXPECT_DOUBLE_EQ(paid, 199900.0);
    EXPECT_EQ(steps, 199);
    EXPECT_GT(std::abs(double(single) - 199900.0), 10.0);
}
