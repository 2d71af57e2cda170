#include "core/grid_view.h"

#include "core/grid_accessible.h"

#include <QAccessible>

GridView::GridView(QWidget* parent) : QTableView(parent) { gridaccessible::install(); }

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);  // not the table's notice by child number
    if (!QAccessible::isActive() || !current.isValid()) return;
    if (QAccessibleInterface* cell = gridaccessible::cell(this, current.row(), current.column())) {
        QAccessibleEvent focus(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}
