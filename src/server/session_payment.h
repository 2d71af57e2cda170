#pragma once
// Settling the last post-paid session of a workstation at the counter: paid,
// or its charge cancelled.

class clsWorkstation;

namespace modFunctions {
// Both act on the income row of the record's StickySessionID and then set it
// to -1; without such a row they do nothing.
void subSessionPay(clsWorkstation& workstation);
void subSessionCancelPay(clsWorkstation& workstation);
}  // namespace modFunctions
