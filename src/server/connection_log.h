#pragma once
// How a workstation's connection shows in the log. The lines its input and
// its life cause count against its source: its address, and whether it has
// named itself (core/logger.h). A line about it names its key, which the
// next connection takes once it has closed, with its workstation name (when
// it gave one) and its address.

#include "core/logger.h"

#include <QString>

class clsWorkstation;

namespace connectionlog {
// A workstation program names itself (workstation and computer names) as
// soon as it is connected; one that reconnects may resume its session first.
// A connection that has done neither has said nothing that a place is kept
// for, nor that its lines are a workstation's.
bool namedItself(const clsWorkstation& w);
logbudget::Source sourceOf(const clsWorkstation& w);
// The peer's address as the accept gave it (an IPv4 peer's in its IPv4
// form); of a record made without one, its socket's, else "".
QString addressOf(const clsWorkstation& w);
// The connection whose reserve of the log its customer's texts draw on
// first (logbudget::Source::reserve): itself once it has named itself, 0
// before. Its share of the pool fills from its naming (opened here, or by
// noteNamed once its input has been handled): a peer that names connection
// after connection starts each of them empty.
quint64 reserveOf(const clsWorkstation& w);
void noteNamed(const clsWorkstation& w);
// The connection has closed: its share fills no more.
void noteClosed(const clsWorkstation& w);
// "Key: 3 (workstation SIM-01, address 127.0.0.2)"; the parts not known are
// left out.
QString named(const QString& key, const QString& workstationName, const QString& address);
QString named(const clsWorkstation& w);
}  // namespace connectionlog
