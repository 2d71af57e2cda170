/*
 * Records operator-visible events and visited URLs in the open database. subDBAddEvent drops
 * events above intEventLevel before any work, inserts the rest and may echo them to the debug
 * trace and the log; an EchoedAbout alive at that moment adds its text to the echoed line. level
 * gives the standard level of each event type.
 */
#include "database/journal.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/logger.h"
#include "core/program_switches.h"
#include "database/db_main.h"
#include "database/schema.h"

#include <utility>

namespace EventTypeCode {
// A smaller level is kept at stricter settings: subDBAddEvent drops an event whose level exceeds
// intEventLevel, so at 5 types of level 0 and 5 are stored and those of level 10 are not. Unknown
// codes give -1.
qint32 level(qint32 code) {
    switch (code) {
    case ServerStarted: case ServerShutDown: case OperatorLoggedOn: case OperatorLoggedOff: case SessionOpened:
    case SessionClosed: case SessionResumed: case InternetUp: case InternetLost:
        return 0;
    case WorkstationMessage: case SessionPayment: case SessionConnected: case SessionDisconnected: case FreeSession:
    case CardDeleted: case CardRechargeDeleted: case SessionOpenAttempt: case MemberDeleted: case MemberRechargeDeleted:
        return 5;
    case BackupSentToWorkstation: case SessionPausedCreditUsedUp: case SessionPaused: case SessionUnpaused:
    case CardRecharged: case CardCreated: case CounterSale: case WorkstationGone: case WorkstationInactive:
    case WorkstationReady: case WorkstationBlocked: case MemberRecharged: case MemberCreated: case SelfServicePrePaidRecharge:
        return 10;
    default:
        return -1;
    }
}
}  // namespace EventTypeCode

namespace modFunctionsDB {

namespace {
// Shared by every EchoedAbout; empty means no suffix is added.
QString echoedAbout;  // the EchoedAbout that stands, if any
}  // namespace

// Scopes nest as a stack: the constructor saves the outer text and installs its own, and the
// destructor puts the outer back, so with A enclosing B events show B, then A again once B ends.
EchoedAbout::EchoedAbout(QString about) : outer_(std::exchange(echoedAbout, std::move(about))) {}
EchoedAbout::~EchoedAbout() { echoedAbout = std::move(outer_); }

void subDBAddEvent(qint32 type, qint32 sessionId, qint32 cardId, const QString& clientLogin, qint32 incomeId,
                   const QString& label, qint32 level) {
    // The level test comes first: a filtered event costs nothing.
    if (level > intEventLevel) return;
    guardRaise(QStringLiteral("modFunctionsDB.subDBAddEventError"), [&] {
        dbdetail::requireOpen(rsEvents);
        // The label is cut to 200 characters and stamped with the current day number.
        dbMain.run(QStringLiteral("INSERT INTO events (Type, session_id, card_id, client_login, income_id, date_stamp, Label) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   type, sessionId, cardId, clientLogin, incomeId, appclock::nowDay(), label.left(200));
        const QString text = QStringLiteral("Event: Type %1 | Label: %2 | SessionID: %3 | CardID: %4 | ClientLogin: %5")
                                 .arg(QString::number(type), modGlobalFunctions::funLogText(label), QString::number(sessionId),
                                      QString::number(cardId), modGlobalFunctions::funLogText(clientLogin)) +
                             (echoedAbout.isEmpty() ? QString() : QStringLiteral(" | ") + echoedAbout);
        if (blnDebugMode) modGlobalFunctions::subDebugTrace(text);
        if (blnLogEvents) modGlobalFunctions::subWriteLog(text);
    });
}

void subDBAddURL(qint32 sessionId, qint32 cardId, const QString& clientLogin, const QString& workstationName, qint32 hWnd,
                 const QString& title, const QString& url) {
    guardRaise(QStringLiteral("modFunctionsDB.subDBAddURLError"), [&] {
        dbdetail::requireOpen(rsUrls);
        // The workstation name goes through dbschema::fitted for its column, while title and url
        // are cut to 200 characters.
        const QString name = dbschema::fitted(QStringLiteral("urls"), QStringLiteral("workstation_name"), workstationName);
        dbMain.run(QStringLiteral("INSERT INTO urls (session_id, card_id, client_login, workstation_name, hWnd, date_stamp, title, url) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   sessionId, cardId, clientLogin, name, hWnd, appclock::nowDay(), title.left(200), url.left(200));
    });
}

}  // namespace modFunctionsDB
