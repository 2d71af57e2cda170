#pragma once
// Pieces the set-ups of the list grids share, and the pending-card grid's own
// set-up (part of the cards tab's).

#include "core/control_array.h"

#include <QStringList>
#include <Qt>
#include <initializer_list>
#include <utility>

class QAction;
class QWidget;

namespace catalogue {
struct Controls;
class ListGrid;

// A grid one pixel inside its border shape (width, top and left; the height
// too when asked, else the layout of the page gives it).
void placeInBorder(QWidget* grid, const QWidget* border, bool height);
// Column count, widths (twips) and alignments; no current row.
void setColumns(ListGrid* grid, std::initializer_list<std::pair<int, Qt::Alignment>> columns);
// The texts a credit column shows at its widest.
QStringList creditSamples();
// Every item but the separators.
void enableItems(const ControlArray<QAction>& items, bool enabled);
}  // namespace catalogue

namespace pendinggrid {
void setUp(catalogue::Controls& controls);
}  // namespace pendinggrid
