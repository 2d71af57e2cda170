#pragma once
// A list's rows (QListView, QListWidget) for the mouse, the keyboard and a
// screen reader alike. A row that carries a box to tick is ticked and
// unticked by a click on its box, by Space and by a reader's Toggle and
// Press, each making it the current row first, so that the list's own
// reaction (the question, the command, what it does with the row chosen)
// is the same whichever way ticked it:
// - a press on a row's box chooses the row, as a press on its text does
//   (left to Qt, the box took the press and the tick changed on a row
//   that was not the chosen one: the post-paid references then set up
//   their arrows for another entry);
// - to a reader such a row is a check box that says whether it is ticked,
//   and the reader is told when the tick changes (left to Qt, a row said
//   nothing of its box: the accessibility bus carries no "checkable" for a
//   list item); its Toggle and Press make it the current row and do what
//   Space does on it (the key's release included); left to Qt, Toggle only
//   selected the row;
// - any other row is a list item, which a reader's Press and Toggle choose
//   as a click does.
// To a reader the list is a list whose children are its rows, telling its
// selected rows as a table of one column does. A row the list's model moves
// (QAbstractItemModel::moveRow) stays the object a reader knows, and so do
// the rows it passes; rows that come or go make every row anew. A combo box's list of
// choices keeps the combo box's own interface.

namespace listrows {
// Installs all of this for every list; once is enough (installed with the
// check boxes' interface, core/toggle_accessible.h).
void install();
}  // namespace listrows
