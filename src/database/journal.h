#pragma once
// The event journal (table events) and the URL log (table urls).

#include <QString>

// True while the database is open; every caller guards database use with it.
extern bool blnDBOpen;

// The event codes of the journal (the events.Type field) and their levels:
// level 0 is always stored, level 5 with -e:v or -e:a, level 10 with -e:a.
namespace EventTypeCode {
inline constexpr qint32 ServerStarted = 0, ServerShutDown = 1, WorkstationMessage = 2, BackupSentToWorkstation = 3,
                        OperatorLoggedOn = 4, OperatorLoggedOff = 5, SessionOpened = 10, SessionClosed = 11, SessionPayment = 12,
                        SessionPausedCreditUsedUp = 13, SessionPaused = 14, SessionUnpaused = 15, SessionConnected = 16,
                        SessionDisconnected = 17, FreeSession = 18, SessionResumed = 19, CardRecharged = 20, CardCreated = 21,
                        CardDeleted = 22, CardRechargeDeleted = 23, CounterSale = 30, InternetUp = 40, InternetLost = 41,
                        WorkstationGone = 50, WorkstationInactive = 51, WorkstationReady = 52, WorkstationBlocked = 53,
                        SessionOpenAttempt = 54, MemberRecharged = 60, MemberCreated = 61, MemberDeleted = 62,
                        MemberRechargeDeleted = 63, SelfServicePrePaidRecharge = 70;
// The level every code is written with; -1 for a number that is no code.
qint32 level(qint32 code);
}  // namespace EventTypeCode

namespace modFunctionsDB {
// Stores the event when its level is not above intEventLevel; the label is cut
// to 200 characters. With -l the event is also written to the log file, with
// -d to the debug trace. A failure logs and raises error 4646.
void subDBAddEvent(qint32 type, qint32 sessionId, qint32 cardId, const QString& clientLogin, qint32 incomeId,
                   const QString& label, qint32 level);
// While one stands, the events echoed to the log (-l) end with whom they
// are about (" | Key: 3 (workstation SIM-01, address 127.0.0.2)"), as the
// other lines about a connection name it: a connection's close names no one
// in its label when it never gave its name.
class EchoedAbout {
public:
    explicit EchoedAbout(QString about);
    ~EchoedAbout();
    EchoedAbout(const EchoedAbout&) = delete;
    EchoedAbout& operator=(const EchoedAbout&) = delete;

private:
    QString outer_;
};
// Stores a visited page; title and address are cut to 200 characters. An
// empty title is stored. A failure logs and raises error 4646.
void subDBAddURL(qint32 sessionId, qint32 cardId, const QString& clientLogin, const QString& workstationName,
                 qint32 hWnd, const QString& title, const QString& url);
}  // namespace modFunctionsDB
