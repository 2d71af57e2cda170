// Whether a requested session may start: the in-use test of the account, the
// operator's consent for a post-paid session, and the balance checks of a
// card, a member and a self-service pre-paid balance.
#include "server/session_engine.h"

#include "core/app_error.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/messages.h"
#include "core/workstation.h"
#include "server/account_lookup.h"
#include "server/lookup_throttle.h"
#include "server/protocol.h"
#include "server/session_support.h"

#include <QScopeGuard>

namespace {

using namespace sessionsupport;

void refuse(const clsWorkstation& w, qint32 reason) {
    send(w, protocol::out::SessionNOK, {QString::number(reason)});
}

// Another workstation holds the account: a failed look-up, as a wrong
// number or password is, whatever the password; else which accounts are
// being played would be free to ask, and a login is all an ended resume
// names.
void refuseInUse(const clsWorkstation& w, qint32 reason) {
    lookupthrottle::noteOutcome(true);
    refuse(w, reason);
}

void accept(const clsWorkstation& w, double credit, double expiry, bool unlimited) {
    send(w, protocol::out::SessionOK,
         {QString::number(w.SessionType), modGlobalFunctions::funDblToStr(credit), modGlobalFunctions::funDblToStr(expiry),
          flagText(unlimited)});
}

// The operator's answer to message 91. The box lets other handlers run; a
// workstation that went away meanwhile gets no session.
bool confirmPostPaid(const clsWorkstation& w) {
    if (conConstRecord.srvConfirmPostpaidSessions != 0 &&
        modMessageManager::funMsg(91, w.WorkstationName) != modMessageManager::kYes) {
        refuse(w, sessionengine::kRefusedAtTheCounter);
        return false;
    }
    if (!sessionengine::isConnected(w)) return false;
    send(w, protocol::out::SessionOK, {QStringLiteral("1"), QStringLiteral("0")});
    return true;
}

}  // namespace

namespace modFunctions {

void subSessionOpenRequest(clsWorkstation& w) {
    guardRaise(QStringLiteral("modFunctions.subSessionOpenRequestError"), [&] {
        // Cleared on every outcome, a failure included: a mark left set would
        // make the workstation's further requests be ignored.
        const auto answered = qScopeGuard([&] { w.AuthenticationInProgress = false; });
        // SessionOK and SessionID leave only once the session's row is stored.
        HeldAnswers answers(w);
        bool accepted = false;
        switch (w.SessionType) {
        // Another workstation's open session holds the account (the in-use
        // test); a record that only asked for it (a refused request, or one
        // whose look-up waits its turn) holds nothing.
        case 2:
            if (sessionengine::accountHolder(w, 2, w.CurrentCard->ID, {})) refuseInUse(w, 4);
            else accepted = funCheckCardBalance(w);
            break;
        case 4:
            if (sessionengine::accountHolder(w, 4, 0, w.CurrentClient->login)) refuseInUse(w, 8);
            else accepted = funCheckClientBalance(w);
            break;
        case 1: accepted = confirmPostPaid(w); break;
        case 5: accepted = funCheckSelfServicePrePaidBalance(w); break;
        default: break;
        }
        if (accepted) {
            subSessionOpen(w);
            // The member's password was given and found right on this
            // connection: his session may change it.
            if (w.SessionType == 4) w.LoggedOnSessionID = w.SessionID;
        }
        answers.release();
    });
}

bool funCheckCardBalance(clsWorkstation& w) {
    return guardRaise(QStringLiteral("modFunctions.funCheckCardBalanceError"), [&] {
        clsCard& card = *w.CurrentCard;
        const auto row = readCard(card.ID);
        qint32 reason = 0;
        if (!row) reason = 1;
        else if (hasNoCredit(*row)) reason = 3;
        else if (!row->active) reason = 2;
        else if (hasExpired(*row)) {
            expireCard(card.ID);
            reason = 3;
        }
        lookupthrottle::noteOutcome(reason != 0);
        if (reason != 0) {
            card.ID = 0;
            refuse(w, reason);
            return false;
        }
        copyDetails(*row, card);
        card.TimeCredit = row->timeCredit;
        w.UnlimitedPlay = row->unlimited;
        accept(w, card.TimeCredit, card.DateExpiry, card.UnlimitedPlay);
        return true;
    });
}

bool funCheckClientBalance(clsWorkstation& w) {
    return guardRaise(QStringLiteral("modFunctions.funCheckClientBalanceError"), [&] {
        clsClient& client = *w.CurrentClient;
        const auto row = readClient(client.login);
        qint32 reason = 0;
        if (!row || row->password != client.Password) reason = 5;
        else if (hasNoCredit(*row)) reason = 7;
        else if (!row->active) reason = 6;
        else if (hasExpired(*row)) {
            expireClient(row->login);
            reason = 7;
        }
        lookupthrottle::noteOutcome(reason != 0);
        if (reason != 0) {
            client.login.clear();
            client.Password.clear();
            refuse(w, reason);
            return false;
        }
        // The login as the row holds it: the in-use tests and the counter's
        // recharges find the session by it.
        client.login = row->login;
        copyDetails(*row, client);
        client.TimeCredit = row->timeCredit;
        w.UnlimitedPlay = row->unlimited;
        accept(w, client.TimeCredit, client.DateExpiry, client.UnlimitedPlay);
        return true;
    });
}

bool funCheckSelfServicePrePaidBalance(clsWorkstation& w) {
    return guardRaise(QStringLiteral("modFunctions.funCheckSelfServicePrePaidBalanceError"), [&] {
        clsClient& balance = *w.SelfServicePrePaid;
        if (balance.TimeCredit <= 0) {
            balance.login.clear();
            refuse(w, 9);
            return false;
        }
        balance.login = w.Key;
        accept(w, balance.TimeCredit, balance.DateExpiry, balance.UnlimitedPlay);
        return true;
    });
}

}  // namespace modFunctions
