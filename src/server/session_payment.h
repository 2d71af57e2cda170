#pragma once
// Settling the last post-paid session of a workstation at the counter: paid,
// or its charge cancelled.

#include <QByteArray>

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
}  // namespace sessionpayment
