#pragma once
// The order in which Tab walks a window: the order its controls are read in,
// content top to bottom and left to right, the row of a dialog's buttons
// after the content it closes. Left to Qt, Tab followed the order in which
// the controls were made: a dialog's buttons, made before the pages or
// frames they close, came first, and a control added later came last.
//
// Within a widget laid out by a box, grid, form or stacked layout the order
// is the layout's (rows, then columns, a nested layout where it stands; the
// rows a grid's cell stands over together by their columns, that cell
// after what stands left of it);
// within one whose controls are placed by their rectangles, it is read from
// the rectangles: bands that do not overlap one another top to bottom, the
// columns of a band left to right, each again the same way. A frame that
// holds controls is read whole where it stands.
//
// A control that hands the focus to one inside it (a button box to its
// default button) stays right before that one, so that Tab passes through it.
//
// Tab moves from control to control, never within one: a table's cells are
// walked with the arrow keys (left to Qt, Tab went from cell to cell and
// never left a table). A set of options is one stop, at the option chosen.

#include <QList>

class QWidget;

namespace taborder {
// Every window of the program follows its reading order with Tab and
// Shift+Tab, worked out when the window is shown (the first control in it
// takes the focus) and again at each Tab press, so that controls shown,
// moved or made since stand in their places. Once is enough.
void install();
// The controls of `window` that Tab may stop at (those hidden or disabled
// too), in reading order.
QList<QWidget*> readingOrder(QWidget* window);
// Sets the Tab order of `window` to its reading order.
void arrange(QWidget* window);
}  // namespace taborder
