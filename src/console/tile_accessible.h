#pragma once
// What a screen reader sees of the tile area: a list, the frame that holds
// the tiles, whose items are the tiles; it tells which tile is selected as a
// table of one column tells its selected row. A tile is one object, named for its
// workstation (the name, then the state), selectable and focusable, selected
// while it is the selected tile, and showing only while some of it is in the
// tile viewport (not when scrolled out). Its pictures and labels are not
// objects of their own: a reader met an unnamed filler holding three unnamed
// pictures and two labels.

#include <QFrame>

// The frame that holds the tiles.
class TileList : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
};

namespace tileaccessible {
// Installs the interfaces of the tile list and the tiles; once is enough.
void install();
// Some of the widget lies within every widget that holds it, up to its
// window, and it is shown.
bool inView(const QWidget* widget);
}  // namespace tileaccessible
