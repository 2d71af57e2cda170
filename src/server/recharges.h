#pragma once
// The sale of time to a card, a member account or a workstation's
// self-service pre-paid balance: the income row, the account's new expiry,
// flag and credit, and for an account in use the "RechargeCard" message that
// hands the added time to the workstation counting it.

#include <QString>
#include <optional>
#include <memory>

class clsCard;
class clsClient;
class clsWorkstation;

namespace modFunctions {
// The account record carries its values after the sale. `workstation` is the
// record running a session on the account (from an in-use test through
// sessionengine::workstationAt), or null when the account is not in use.
// When that workstation no longer runs the account's session, the time sold
// goes into the stored credit instead and the operator is told so.
void subCardRecharge(const clsCard& card, float price, double timeSold, const QString& label,
                     const std::shared_ptr<clsWorkstation>& workstation);
void subClientRecharge(const clsClient& client, float price, double timeSold, const QString& label,
                       const std::shared_ptr<clsWorkstation>& workstation);
void subSelfservicePrePaidRecharge(const clsClient& account, float price, double timeSold, const QString& label,
                                   const std::shared_ptr<clsWorkstation>& workstation);
}  // namespace modFunctions

namespace recharges {
// The deletion of a card's or member's sale of time at the counter (the
// history window), in one transaction with its event: the income row goes,
// and so does what it gave: the time sold off the account as it stands (or,
// for a sale of unlimited play, the unlimited play). Refused while a
// connected workstation holds the account (a used-up credit not counted, as
// the window's own test), while the sale was handed to a session that has
// not ended and whose workstation is connected (it may be playing it), and
// when the account holds less than the time sold (by more than
// kCreditTolerance). A sale handed to a session that has not ended and
// whose workstation is not connected (it left: its link is gone) is deleted
// only `awayConfirmed`: the operator was told that workstation may have
// received the time; what it plays if it comes back comes from the account
// as it stands.
enum class Deletion { Deleted, NotFound, InUse, LacksTime, Handed };
struct DeletedSale {
    Deletion result = Deletion::NotFound;
    double credit = 0;  // the account's credit, after the deletion or as it refused it
    QString workstation;  // Handed: the workstation of the session it was handed to
    bool away = false;    // Handed: that workstation is not connected (confirmed, it may be deleted)
};
DeletedSale deleteSale(qint32 incomeId, const QString& eventLabel, bool awayConfirmed = false);
// The session a sale was handed to, while that session has not ended and
// its computer has started no later session: its workstation (its name,
// else its address at the hand-over, else its computer's name) and whether
// that workstation is connected (holding the session, or its computer
// connected again). None when the sale may be deleted as any other.
struct Handed {
    QString workstation;
    bool connected = false;
};
std::optional<Handed> handedTo(qint32 incomeId);
// A sale carried for the session `workstation` holds while its workstation
// came back on a new connection (server/carried_commands.h), handed to it
// now: pending for its count as it stands, in one transaction with the
// carried row's removal, then sent with the account's expiry and unlimited
// play as they stand. False, the carried row gone and nothing sent, when the
// sale's row is gone.
bool handCarried(clsWorkstation& workstation, qint32 incomeId, double timeSold);
}  // namespace recharges
