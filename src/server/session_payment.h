#pragma once
// Settling post-paid sessions at the counter: paid, or their charge
// cancelled. The last one of a workstation from its tile; any other the
// counter has not settled (its computer has gone on to another session, or
// left and never came back) from the list of unpaid post-paid sessions.

#include <QByteArray>
#include <QList>
#include <QString>

class clsWorkstation;

namespace modFunctions {
// Both act on the income row of the record's StickySessionID and then set it
// to -1; without such a row they do nothing.
void subSessionPay(clsWorkstation& workstation);
void subSessionCancelPay(clsWorkstation& workstation);
}  // namespace modFunctions

namespace sessionpayment {
// What the workstation is told once its session is settled, in one send:
// the default state ("ActivateWksn" or "LockWksn"), then its stored customer
// cleared.
QByteArray settledMessages();

// As an SQL condition on a journ_income row: the counter has not settled it
// (paid, or cancelled, which labels it and leaves it unpaid); the row of an
// open or ended session holds neither.
QString unsettled();

// A post-paid session whose amount the counter has not settled.
struct Unpaid {
    qint32 session = 0;
    QString workstation, computer;  // as its journal row names them
    double start = 0;               // day number
    double used = 0;                // the time it was connected, in days
    double amount = 0;              // as its income row holds it
    // Its charge may be cancelled: used below the post-paid grace time, as
    // the tile's cancellation is offered.
    bool cancellable = false;
};
// The post-paid sessions with an amount to pay that the counter has not
// settled, but those a connected workstation is running (their amount still
// grows), the latest first, at most `most`.
QList<Unpaid> unpaid(int most);
// Settles the session's income row: paid, or its charge cancelled (only
// while it is cancellable). A connected workstation that holds it for the
// payment (its StickySessionID) is settled as its tile's payment settles it
// and told (settledMessages()); nothing is sent to any other. False, and
// nothing changed, when the row is settled already, its session runs on a
// connected workstation, or a cancellation is not offered.
bool settleSession(qint32 session, bool paid);
}  // namespace sessionpayment
