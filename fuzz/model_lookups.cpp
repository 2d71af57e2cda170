// The look-ups a workstation makes and their answers: session requests,
// balance enquiries, the café's regulars, and the turns the throttle gives
// them.
#include "money_model.h"
#include "money_model_parts.h"

#include "model_readers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace fuzzlink {

using namespace modelparts;

// A record's names, adapter and address as one key; empty without an
// adapter address and a name.
QString MoneyModel::regularKey(const Record& r) {
    const QString& mac = r.mac;  // in its one form
    if (mac.isEmpty() || (r.workstation.isEmpty() && r.computer.isEmpty()) || r.address.isEmpty()) return {};
    return r.workstation.toLower() + u'\n' + r.computer.toLower() + u'\n' + mac + u'\n' + r.address;
}

// A card or member session that booked ten minutes of its account's credit
// under the names, adapter and address its workstation has makes them a
// regular's: unless its account made one in the last seven days, or the
// list is full (512) of regulars whose record (their days, none once not
// seen for 180 days) is longer than one day. A later day's session adds a
// day to a regular's record. What a session booked before its workstation
// took other names or adapter (as last looked at, by a booking), or before
// a resume on another connection, earns the new ones nothing. The row's
// own account only, while the record names it.
void MoneyModel::noteRegular(Record& r) {
    if (!holds(r) || !r.live || (r.sessionType != 2 && r.sessionType != 4)) return;
    if (books_.sessions.value(r.session).account() != accountOf(r)) return;
    const QString names = regularKey(r);
    Live& k = *r.live;
    if (names != k.earningFor) {
        k.earningFor = names;
        k.earningFrom = k.earningSeen;
    }
    k.earningSeen = std::max(k.earningSeen, k.usedTotal);
    if (names.isEmpty() || k.usedTotal - k.earningFrom < 10.0 / 1440) return;
    const double today = std::floor(now());
    if (const auto known = regulars_.find(names); known != regulars_.end()) {
        if (today > known->last) {
            known->last = today;
            ++known->days;
        }
        return;
    }
    const QString account = r.sessionType == 2 ? QStringLiteral("card\n%1").arg(r.card)
                                               : QStringLiteral("member\n") + r.login.toLower();
    for (const Regular& e : regulars_)
        if (e.account == account && today - e.since < 7) return;
    if (regulars_.size() >= 512) {
        const auto record = [today](const Regular& e) { return today - e.last > 180 ? 0 : e.days; };
        auto weakest = regulars_.begin();
        for (auto it = regulars_.begin(); it != regulars_.end(); ++it)
            if (std::pair(record(*it), it->last) < std::pair(record(*weakest), weakest->last)) weakest = it;
        if (record(*weakest) > 1) return;
        regulars_.erase(weakest);
    }
    regulars_.insert(names, Regular{today, today, 1, account});
}

// The record's names, adapter and address when the café knows them as a
// regular's (its look-ups go first), else empty.
QString MoneyModel::regularOf(const Record& r) const {
    const QString names = regularKey(r);
    return regulars_.contains(names) ? names : QString();
}

// A request ends the session the record holds, then is decided: a card's or
// member's when its look-up's turn comes (at once, or after a wait; one that
// comes while a request waits is ignored), any other at once.
void MoneyModel::onSessionOpen(Record& r, const QStringList& f) {
    if (r.deciding) return;
    if (holds(r)) endByWorkstation(r);
    // The account asked for is read whole before the record takes it: a
    // request whose kind or account is malformed leaves the record as the
    // end of its session left it (one malformed in its state only has taken
    // the account already).
    const qint16 type = readers::int16(at(f, 0));
    const qint32 card = type == 2 ? readers::int32(at(f, 2)) : r.card;
    const QString login = type == 4 ? readers::account(at(f, 2)) : r.login;
    const QString password = type == 4 ? readers::account(at(f, 1)) : r.password;
    r.sessionType = type;
    r.card = card;
    r.login = login;
    r.password = password;
    r.state = readers::int16(at(f, 3));
    r.startTime = now();
    if (type != 2 && type != 4) {
        decide(r);
        return;
    }
    r.deciding = true;
    const auto atOnce =
        pace_.ask(indexOf(r), r.address, Lookup{Lookup::Request, type, card, login, password}, ms_, regularOf(r));
    if (!atOnce) return;  // it waits its turn
    const Outcome said = decide(r);
    r.deciding = false;
    pace_.answered(indexOf(r), r.address, ms_, atOnce->regular, said.noted, said.failed);
}

// A balance enquiry: answered as a request of the record's kind would be,
// with the record's password for a member, changing nothing of the record;
// a card's or member's is a look-up that may wait its turn.
void MoneyModel::onEnquiry(Record& r, const QString& payload) {
    const qint16 type = r.sessionType;
    if (type != 2 && type != 4 && type != 5) return;
    const Lookup asked{Lookup::Enquiry, type, type == 2 ? readers::int32(payload) : 0,
                       type == 4 ? readers::account(payload) : QString(), r.password};
    if (type == 5) {
        enquire(r, asked);
        return;
    }
    const auto atOnce = pace_.ask(indexOf(r), r.address, asked, ms_, regularOf(r));
    if (!atOnce) return;
    const Outcome said = enquire(r, asked);
    pace_.answered(indexOf(r), r.address, ms_, atOnce->regular, said.noted, said.failed);
}

void MoneyModel::releaseDue() {
    while (const auto turn = pace_.next(ms_)) {
        Record& r = records_.at(turn->connection);
        Outcome said;
        try {
            if (r.connected) {
                said = makeLater(r, turn->lookup);
                if (turn->lookup.kind == Lookup::Resume) handleKept(r);  // inside the decision, as above
            }
        } catch (const readers::Malformed&) {
            // A resume that fails at its turn says nothing of itself.
        }
        pace_.made(*turn, said.noted, said.failed);
    }
}

MoneyModel::Outcome MoneyModel::makeLater(Record& r, const Lookup& asked) {
    if (asked.kind == Lookup::Enquiry) return enquire(r, asked);
    if (asked.kind == Lookup::Resume) {
        --r.resumesInTurn;
        return onResume(r, asked.fields, asked.heldUpSince, asked.takenBefore, false, asked.holderAddress);
    }
    // A session attached while it waited (a resume the workstation sent
    // before it, which waited its turn too) stands: the request opens
    // nothing over it.
    if (holds(r)) {
        r.deciding = false;
        return {};
    }
    r.sessionType = asked.type;
    if (asked.type == 2) r.card = asked.card;
    if (asked.type == 4) {
        r.login = asked.login;
        r.password = asked.password;
    }
    r.startTime = now();  // a session starts when it is accepted
    const Outcome said = decide(r);
    r.deciding = false;
    return said;
}

int MoneyModel::verdict(qint16 type, const Account& a, const QString& password) {
    const bool card = type == 2;
    if (!books_.credits.contains(a) || !terms_.contains(a)) return card ? 1 : 5;
    const AccountTerms& t = terms_[a];
    if (!card && t.password != password) return 5;
    double& credit = books_.credits[a];
    if (credit <= 0 && !books_.unlimited.contains(a)) return card ? 3 : 7;
    if (!t.active) return card ? 2 : 6;
    const double expiry = books_.expiry.value(a);
    if (expiry != 0 && expiry < now()) {
        credit = 0;
        books_.unlimited.remove(a);
        return card ? 3 : 7;
    }
    return 0;
}

// "SessionOK" with the account's credit, expiry and unlimited play as the
// books hold them.
void MoneyModel::accept(Record& r, qint16 type, const Account& a) {
    r.answers << Answer{true,
                        {QString::number(type), QString::number(books_.credits.value(a), 'g', 17),
                         QString::number(books_.expiry.value(a), 'g', 17),
                         books_.unlimited.contains(a) ? QStringLiteral("-1") : QStringLiteral("0")}};
}

MoneyModel::Outcome MoneyModel::decide(Record& r) {
    switch (r.sessionType) {
    case 2: {
        // Another workstation's session holds the card: a failed look-up.
        if (r.card != 0 && holder(2, r.card, {}, &r)) {
            refuse(r, 4);
            return {true, true};
        }
        const Account a = cardAccount(r.card);
        if (const int why = verdict(2, a, {})) {
            r.card = 0;
            refuse(r, why);
            return {true, true};
        }
        accept(r, 2, a);
        open(r, books_.credits.value(a));
        return {true, false};
    }
    case 4: {
        if (!r.login.isEmpty() && holder(4, 0, r.login, &r)) {
            refuse(r, 8);
            return {true, true};
        }
        const Account a = memberAccount(r.login);
        if (const int why = verdict(4, a, r.password)) {
            r.login.clear();
            r.password.clear();
            refuse(r, why);
            return {true, true};
        }
        r.login = terms_.value(a).login;
        accept(r, 4, a);
        open(r, books_.credits.value(a));
        r.loggedOn = r.session;  // his password given and found right here
        return {true, false};
    }
    case 1:
        r.answers << Answer{true, {QStringLiteral("1"), QStringLiteral("0")}};
        open(r, 0);
        return {};
    case 5:
        if (r.selfServiceCredit > 0) {
            r.answers << Answer{true, {QStringLiteral("5"), QString::number(r.selfServiceCredit, 'g', 17),
                                       QStringLiteral("0"), QStringLiteral("0")}};
            open(r, 0);
        } else {
            refuse(r, 9);
        }
        return {};
    default: return {};
    }
}

MoneyModel::Outcome MoneyModel::enquire(Record& r, const Lookup& asked) {
    if (asked.type == 5) {
        if (r.selfServiceCredit > 0)
            r.answers << Answer{true, {QStringLiteral("5"), QString::number(r.selfServiceCredit, 'g', 17),
                                       QStringLiteral("0"), QStringLiteral("0")}};
        else
            refuse(r, 9);
        return {};
    }
    const Account a = asked.type == 2 ? cardAccount(asked.card) : memberAccount(asked.login);
    if (const int why = verdict(asked.type, a, asked.password)) {
        refuse(r, why);
        return {true, true};
    }
    accept(r, asked.type, a);
    return {true, false};
}

void MoneyModel::open(Record& r, double credit) {
    if (r.sessionType != 2) r.card = 0;
    if (r.sessionType != 4) {
        r.login.clear();
        r.password.clear();
    }
    const qint32 id = nextSession_++;
    Books::SessionRow row;
    row.card = r.card;
    row.login = r.login;
    row.type = r.sessionType;
    row.start = r.startTime;
    row.computer = readers::name(r.computer);
    row.workstation = readers::name(r.workstation);
    books_.sessions.insert(id, row);
    if (r.sessionType == 1) {
        Books::IncomeRow income;
        income.session = id;
        income.type = 1;
        income.date = r.startTime;
        books_.income.insert(nextIncome_++, income);
    }
    r.session = r.sticky = id;
    tookSession(r);
    takeSession(r);
    if (r.sessionType != 2 && r.sessionType != 4) return;
    // The count from the credit sent in "SessionOK", now, on link 1.
    r.live = take(r, credit);
    storeCount(id, *r.live, false);
}

}  // namespace fuzzlink
