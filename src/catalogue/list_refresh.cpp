// The refresh timers of the card and member lists and the manual refresh.
#include "catalogue/catalogue.h"
#include "core/app_error.h"
#include "core/settings.h"

namespace {
// Whether the last tick of a timer failed: a failure that persists is shown
// once, not in a new box every interval, and logged every time.
bool cardTicksFailing = false;
bool memberTicksFailing = false;

template <class F>
void tick(const QString& procedureText, bool manual, bool& failing, F&& body) {
    FailureInfo failure;
    try {
        body();
        failing = false;
        return;
    } catch (...) {
        failure = detail::currentFailure();
    }
    const bool show = manual || !failing;
    if (!manual) failing = true;
    modGlobalFunctions::funLogError(failure, procedureText, show, !show);
}
}  // namespace

namespace frmMainLists {

void tmrCrdRefresh_Timer(bool manual) {
    tick(QStringLiteral("frmMain.tmrCrdRefresh_TimerError"), manual, cardTicksFailing, [] {
        if (intActivateCards != 1) return;
        modFunctions::subFillCards(true);
        modFunctions::subUpdateUISelectedCard();
    });
}

void tmrCliRefresh_Timer(bool manual) {
    tick(QStringLiteral("frmMain.tmrCliRefresh_TimerError"), manual, memberTicksFailing, [] {
        if (intActivateClients != 1) return;
        modFunctions::subFillClients(true);
        modFunctions::subUpdateUISelectedClient();
    });
}

}  // namespace frmMainLists
