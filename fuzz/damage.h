#pragma once
// The damage a fuzz input may do to the stored counts (link_script.h): what
// a crash, a bad disk or a hand in the database file may leave in
// session_counts and session_sales. The rig writes it into the database and
// the model into its books, on the same row.

#include "money_rules.h"

namespace fuzzlink {

enum class Damage {
    None,
    CountBelowZero,        // the count -0.5
    CountHuge,             // the count 1e300
    CountInfinite,         // the count not finite (SQLite keeps no NaN: it stores NULL)
    CountedLater,          // its moment a day after now
    NoLink,                // its link 0
    SaleBelowZero,         // the newest sale not taken in: -0.1
    SaleHuge,              // that sale 1e300
    SaleOfAnotherAccount,  // that sale's income row another account's (or a post-paid session's)
    StillTotalBelowZero,   // the count's still time of every stretch -0.5
    UncountedAboveTotal,   // its still time since its moment half a day above that
    UsedTotalHuge,         // its use since the session began 1e300
    AnchoredLater,         // the newest sale not taken in: handed against a count a day after now
    AnchorUsedBelowZero,   // that sale's use up to its count -0.1
    AnchorStillHuge,       // that sale's still time up to its count 1e300
};
// The step's character (after a line feed), or None.
Damage damageOf(char step);

// Where it goes: the newest count of a session whose row names the
// workstation's computer (letter case aside), its newest sale not taken in,
// and the newest recharge of another account (the post-paid income row 1
// where there is none). `session` 0: nothing to damage.
struct DamageTarget {
    qint32 session = 0;
    qint64 sale = 0;
    qint32 otherSale = 1;
};
DamageTarget damageTarget(const Books& books, const QString& computer);

// The damaged value of a count row or a sale row.
void damage(Damage d, const DamageTarget& at, double now, Books& books);

}  // namespace fuzzlink
