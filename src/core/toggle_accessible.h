#pragma once
// What a screen reader sees of a check box, an option and a button that
// stays pressed (a padlock): Qt's own interface, but for the reader's
// Toggle, which clicks as the mouse and Space do. Qt's Toggle flipped the
// tick without a click: a command that runs on the click ("Force cnx.", the
// choice of some workstations, the history's padlock) did nothing, the box
// ticked all the same.

namespace toggleaccessible {
// Installs the interface for every check box, option and button that can be
// ticked, and for every list, whose rows may carry a box to tick
// (core/list_rows.h); once is enough (each window's localisation asks
// for it).
void install();
}  // namespace toggleaccessible
