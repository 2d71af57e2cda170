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

namespace places {
// The places held by the connections (colWorkstations).
int held();
// Those held by the connections from `address`.
int heldFrom(const QString& address);
// Whether a newcomer finds a place free.
bool anyFree();
}  // namespace places
