#pragma once
// How many of the café's places (the number of workstations, the connection
// limit) the connections hold. Every connection holds one, but a
// workstation back from a broken link shares the place its earlier
// connection still holds: once it has named itself with the adapter of a
// connection from its own address, the two hold one place between them. So
// the workstations that come back while their dead connections await the
// liveness check take none of the places that are free, and those go to
// workstations that hold none (a workstation's resume waits anyway until its
// earlier connection falls silent). One connection an adapter and address
// shares: a third one of them holds a place of its own, so that a peer at a
// workstation's address gains no room by naming it over and over, and the
// café holds at most twice as many connections as it has places.

#include <QString>
#include <QtGlobal>

namespace places {
// An adapter as it was reported, as a number: its twelve hex digits, and
// the separator it was written with, if any (an adapter is the same one
// written alike, the letters' case aside). A number, so that counting the
// places costs a few microseconds at 150 places: it is made for every
// connection that comes to a full café, a flood's too, and for every
// connection at every refresh of the tiles.
quint64 adapterNumber(const QString& adapter);
// The places held by the connections (colWorkstations).
int held();
// Those held by the connections from `address`.
int heldFrom(const QString& address);
// Whether a newcomer finds a place free.
bool anyFree();
}  // namespace places
