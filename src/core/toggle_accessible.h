#pragma once
// What a screen reader sees of a check box, an option and a button (one that
// stays pressed, a padlock, too): Qt's own interface, but for the reader's
// Toggle and Press, which click as the mouse does, the focus going to the
// control where a click gives it. Qt's Toggle flipped the tick without a
// click: a command that runs on the click ("Force cnx.", the choice of some
// workstations, the history's padlock) did nothing, the box ticked all the
// same; and Qt's Press left the focus where it was, so that a dialog the
// button opened gave it back there ("แก้ไข..." pressed from the operators'
// list: cancelling "Modify user" landed on the list). A button with a menu
// keeps its own interface (core/menu_button.h).

namespace toggleaccessible {
// Installs the interface for every check box, option and button, and for
// every list, whose rows may carry a box to tick (core/list_rows.h); once
// is enough (each window's localisation asks for it).
void install();
}  // namespace toggleaccessible
