// What a workstation's reports may do to the accounts of its session: they
// may only spend. A broken or hostile workstation that reports more credit
// than the server gave it, a negative use or a negative amount due must not
// create time or money.
#include "server/session_engine.h"

#include "core/conversions.h"
#include "core/workstation.h"

#include <algorithm>

namespace sessionengine {

void takeReportedCredit(clsWorkstation& w, double reported) {
    double& held = w.SessionType == 2 ? w.CurrentCard->TimeCredit : w.CurrentClient->TimeCredit;
    // Without a session nothing of the record is written back; the session's
    // open loads the stored credit.
    if (!holdsSession(w)) {
        held = std::max(0.0, reported);
        return;
    }
    const double credit = std::clamp(reported, 0.0, std::max(0.0, held) + w.CreditSold);
    // A raise is the workstation taking in time the counter sold.
    if (credit > held) w.CreditSold = std::max(0.0, w.CreditSold - (credit - std::max(0.0, held)));
    held = credit;
}

float amountDue(const QString& text) { return std::max(0.0f, modGlobalFunctions::funStrToSng(text)); }

}  // namespace sessionengine
