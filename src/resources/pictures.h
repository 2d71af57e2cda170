#pragma once
// The pictures of the main window, as numbered image lists (1-based). A number
// outside a list raises error 35600, as asking an image list for a picture it
// does not hold does.

#include <QIcon>
#include <QPixmap>

namespace pictures {
// imlSatusBar: 1 idle, 2 information, 3 warning, 4 error, 5 operator.
QPixmap statusBar(int index);
// imgSystTrayIcons: 1 the normal icon, 2 information, 3 warning, 4 error.
QIcon tray(int index);
// imlTabs: the pictures of the six function tabs.
QIcon tab(int index);
// Small state pictures of the card and member panels and the console row.
QPixmap stateOn();
QPixmap stateOff();
QPixmap console();
// The find buttons of the card and member lists; the sale of a pending card.
QPixmap find();
QPixmap accept();
// A printer, for a print button where the desktop's theme has none.
QPixmap printer();
// The small down arrow of a button that opens a drop-down menu.
QPixmap dropDownArrow();
}  // namespace pictures
