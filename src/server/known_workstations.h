#pragma once
// The list of known workstations (one place per adapter address, in order of
// workstation name, stored in the settings) and the operator's chat.

#include <QList>
#include <QString>
#include <memory>

class clsWorkstation;
class clsMacAddress;

namespace modFunctions {
// The address is taken in its one form (core/adapter_address.h); a text that
// is no adapter address is neither added nor stored. The name is kept as long
// as the journals keep it (50 characters).
void subUpdateWksnList(const QString& macAddress, const QString& reportedName, double dateLastConnection,
                       bool connected, bool save);
// The connected workstation with the entry's address, else a record that
// carries only the address and the name.
std::shared_ptr<clsWorkstation> funFindWorkstationByMac(const clsMacAddress& entry);
void subWorkstationChat(clsWorkstation& workstation, const QString& text);
}  // namespace modFunctions

namespace knownworkstations {
// The stored form: address (in its one form), name and date of every entry
// joined with "#".
QString storedText();
// Rebuilds the list from the stored form as the settings loaded it
// (arrMacAddresses): at most "Number of workstations" triples from the
// start, each entry marked connected exactly when a workstation of that
// address is connected now (a rebuild while workstations run must not let a
// newcomer take a running one's place). The start-up runs it before any
// workstation reports, so that the first report stores the whole list again.
// An address stored in another form (by an earlier version) is read in its
// one form, and the entries of one adapter stored in several forms are one
// entry (its latest name and date, the café's if any of them was); the list
// is then written back at once in the one form.
// The newcomers' entries (those no regular of the café has made its own)
// are read from "Unconfirmed Mac Addresses"; who brought which this run is
// kept.
void subLoadKnownWorkstations();
// Drops the save that waits for a report's new name or date (tests).
void forgetPendingSave();
// Forgets what this run knows of the list beyond the stored form: who
// brought which entry (a new run; tests).
void forgetRun();

// The connected `workstation` reported its names: its adapter's entry is
// updated as that connection's report (connected, now). A connection gone
// while a box about it was open changes nothing: its close has said that it
// is gone.
void reported(const clsWorkstation& workstation);
// The connection of `workstation` reported `macAddress` and reports another
// adapter now: unless another connection reports that address, its entry is
// marked not connected; brought by that connection, it is the place its
// next adapter takes (one connection holds one place however many adapters
// it names).
void giveUp(const QString& macAddress, const clsWorkstation& workstation);
// `workstation` has just become one of the café's regulars (a card or
// member session booked ten minutes on it, one new regular an account a
// week): its adapter's newcomer's entry is the café's from now on; without
// one, it takes room or a newcomer's place as the café's own. It takes no
// entry of the café's: those go only by the operator's choice (below).
void earned(const clsWorkstation& workstation);

// The operator's commands on the list.
// Whether a connection reports the adapter now (its letters' case aside).
bool connectedNow(const QString& macAddress);
// The entries no connection reports now (an adapter's letters' case
// aside), the one last connected longest ago first: those the operator may
// replace or remove.
QList<std::shared_ptr<clsMacAddress>> switchedOff();
// Makes the connected `workstation` one of the café's: its adapter's entry,
// when it has one, is the café's from now on; else it takes the room of a
// list that has some, or the place of `replaced`, an entry no connection
// reports. False, and nothing changed, when it has no adapter address or is
// no longer connected, or the list is full and `replaced` is no such entry.
bool makeCafes(const clsWorkstation& workstation, const QString& replaced);
// Removes the entry of `macAddress` from the list; false, and nothing
// changed, when there is none or a connection reports that adapter.
bool remove(const QString& macAddress);
}
