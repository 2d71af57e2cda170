/*
 * Turns a script's step character into a kind of damage, finds the rows it hits for a computer,
 * and writes the damaged value into a copy of the books. The target that damageTarget finds is
 * what damage writes to, so both calls must read the same books.
 */
#include "damage.h"

#include <algorithm>
#include <limits>

namespace fuzzlink {

// Any character outside 'A' to 'N' means no damage.
Damage damageOf(char step) {
    switch (step) {
    case 'A': return Damage::CountBelowZero;
    case 'B': return Damage::CountHuge;
    case 'C': return Damage::CountInfinite;
    case 'D': return Damage::CountedLater;
    case 'E': return Damage::NoLink;
    case 'F': return Damage::SaleBelowZero;
    case 'G': return Damage::SaleHuge;
    case 'H': return Damage::SaleOfAnotherAccount;
    case 'I': return Damage::StillTotalBelowZero;
    case 'J': return Damage::UncountedAboveTotal;
    case 'K': return Damage::UsedTotalHuge;
    case 'L': return Damage::AnchoredLater;
    case 'M': return Damage::AnchorUsedBelowZero;
    case 'N': return Damage::AnchorStillHuge;
    default: return Damage::None;
    }
}

DamageTarget damageTarget(const Books& books, const QString& computer) {
    DamageTarget at;
    if (computer.isEmpty()) return at;
    // Only sessions that have a count row are candidates, and the highest session number wins.
    for (auto it = books.counts.cbegin(); it != books.counts.cend(); ++it)
        if (books.sessions.value(it.key()).computer.compare(computer, Qt::CaseInsensitive) == 0)
            at.session = std::max(at.session, it.key());
    // Without a matching session, the sale and the other account's sale stay at their defaults.
    if (at.session == 0) return at;
    for (auto it = books.sales.cbegin(); it != books.sales.cend(); ++it)
        if (it->session == at.session && !it->takenIn) at.sale = it.key();
    const Account own = books.sessions.value(at.session).account();
    for (auto it = books.income.cbegin(); it != books.income.cend(); ++it) {
        // Only card (type 2) and member (type 4) income rows name an account; any other type gives
        // an empty account and is skipped.
        const Account of = it->type == 2 ? cardAccount(it->card) : it->type == 4 ? memberAccount(it->login) : Account();
        // The starting 1 gives way to the first match whatever its number, and after that only a
        // higher one replaces it. Matches 3 and then 5 end at 5.
        if (!of.isEmpty() && of != own && (at.otherSale == 1 || it.key() > at.otherSale)) at.otherSale = it.key();
    }
    return at;
}

void damage(Damage d, const DamageTarget& at, double now, Books& books) {
    // A target without a count row is left untouched.
    if (at.session == 0 || !books.counts.contains(at.session)) return;
    Books::CountRow& k = books.counts[at.session];
    // With no sale found, the sale kinds change nothing.
    Books::SaleRow* sale = at.sale && books.sales.contains(at.sale) ? &books.sales[at.sale] : nullptr;
    switch (d) {
    case Damage::CountBelowZero: k.count = -0.5; break;
    case Damage::CountHuge: k.count = 1e300; break;
    case Damage::CountInfinite: k.count = std::numeric_limits<double>::infinity(); break;
    case Damage::CountedLater: k.countedAt = now + 1; break;
    case Damage::NoLink: k.link = 0; break;
    case Damage::SaleBelowZero:
        if (sale) sale->time = -0.1;
        break;
    case Damage::SaleHuge:
        if (sale) sale->time = 1e300;
        break;
    case Damage::SaleOfAnotherAccount:
        if (sale) sale->income = QVariant(at.otherSale);
        break;
    case Damage::StillTotalBelowZero: k.stillTotal = -0.5; break;
    // The value is set relative to the current still total, so a still total of 0.2 gives 0.7.
    case Damage::UncountedAboveTotal: k.uncounted = k.stillTotal + 0.5; break;
    case Damage::UsedTotalHuge: k.usedTotal = 1e300; break;
    case Damage::AnchoredLater:
        if (sale) sale->anchorAt = QVariant(now + 1);
        break;
    case Damage::AnchorUsedBelowZero:
        if (sale) sale->anchorUsed = -0.1;
        break;
    case Damage::AnchorStillHuge:
        if (sale) sale->anchorStill = 1e300;
        break;
    case Damage::None: break;
    }
}

}  // namespace fuzzlink
