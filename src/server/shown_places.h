#pragma once
// What the tile area shows: one place per tile, every connected workstation
// on one of them. Place i shows entry i of the known-workstation list (the
// café's list, which the boot dialog wakes and which is stored) and its
// workstation when it is connected. A connected workstation that has named
// itself and holds no entry of its own (a new computer in a list full of the
// café's, a café's computer given a new adapter, one that reports no
// adapter) is a visitor: while it is connected it borrows a place, the first
// beyond the list's entries, else the one of the entry no connection shows
// that connected longest ago (the first in list order among equals). The
// entry stays in the list and in the boot dialog, and its place shows it
// again once the visitor leaves; a visitor whose own adapter has an entry
// written otherwise (letter case) takes that entry's place first. A visitor
// keeps the place it borrowed while that stays free, so that its tile does
// not move from tick to tick; one whose entry's workstation comes back
// moves to another.
//
// The listener keeps the connections to the places (server/places_held.h):
// every place a connection holds is one adapter (or one connection without
// an adapter), and several connections of one adapter show on one place.
// So the places always hold every workstation connected; a visitor that
// found none (more adapters connected than places, which the listener does
// not let happen) is left out and said in the log.

#include <QString>
#include <memory>
#include <vector>

class clsWorkstation;
class clsMacAddress;

namespace shownplaces {

struct Place {
    // The list's entry of the place; null beyond the list's entries.
    std::shared_ptr<clsMacAddress> entry;
    // The connected workstation shown in the entry's stead; null when the
    // place shows its entry (or nothing).
    std::shared_ptr<clsWorkstation> visitor;
    // The connected workstation the place shows: the visitor, else the
    // entry's own (the first connection that reports its adapter written
    // alike, as funFindWorkstationByMac finds it); null when none is.
    std::shared_ptr<clsWorkstation> workstation;
};

// Arranges the places 1 to `count` as they are to be shown now and keeps
// the arrangement; element 0 is place 1.
const std::vector<Place>& arrange(int count);
// Place `index` (1-based), arranged anew for as many places as last time
// ("Number of workstations" the first time); an empty place beyond them.
Place at(int index);
// The workstation place `index` (as at()) shows: its visitor, else its entry's
// connected workstation or a record that carries only the entry's address
// and name (modFunctions::funFindWorkstationByMac), else an empty record.
std::shared_ptr<clsWorkstation> workstationAt(int index);
// Whether the record is shown as a visitor in the last arrangement.
bool isVisitor(const clsWorkstation& record);
// Forgets the arrangement and what each visitor borrowed (tests, a new run).
void forget();

}  // namespace shownplaces
