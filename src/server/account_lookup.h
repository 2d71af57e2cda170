#pragma once
// Find-next in the card and member lists, the deletion of a card, and the
// in-use tests that tell which connected workstation runs a session on an
// account.

#include <QString>
#include <memory>

class clsCard;
class clsClient;
class clsWorkstation;

namespace modFunctions {
// Selects the next record, after the grid's current row and wrapping round,
// whose number (cards) or login (members) contains the text, ignoring case;
// with the extended flag the comment (and a member's full name) too. Message
// 17 or 81 when nothing matches.
void subFindCard(const QString& text, bool extended);
void subFindClient(const QString& text, bool extended);
// Asks message 18, deletes the card's row with event 22 and refills the list.
void subCardDelete(const clsCard& card);

// 1-based position in colWorkstations of the workstation whose open session
// is on the account, 0 when none. A workstation authorising a request never
// counts; one whose credit is used up (state 8) counts only with the flag.
qint16 funCardInUse(const clsCard& card, bool countUsedUp);
qint16 funClientInUse(const clsClient& client, bool countUsedUp);
qint16 funSelfServicePrePaidRunning(const clsClient& account, bool countUsedUp);
}  // namespace modFunctions

namespace sessionengine {
// The workstation other than `w` that holds the account of a card (type 2)
// or member (type 4) session: the in-use test, a used-up credit counted;
// nullptr when none does (or for any other type).
std::shared_ptr<clsWorkstation> accountHolder(const clsWorkstation& w, qint16 type, qint32 card, const QString& login);
// The record at a position an in-use test returned (nullptr for 0): the
// handle the recharges take, which stays valid when positions shift.
std::shared_ptr<clsWorkstation> workstationAt(qint16 position);
}  // namespace sessionengine
