#include "console/tile_accessible.h"

#include "console/uc_workstation.h"
#include "core/one_column_table.h"
#include "core/resources.h"

#include <QAccessibleWidget>

namespace tileaccessible {

namespace {

// The tiles, in the order the list holds them: its rows.
QList<ucWorkstation*> tilesOf(const QWidget* list) { return list->findChildren<ucWorkstation*>(Qt::FindDirectChildrenOnly); }

class TileItem : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
    explicit TileItem(ucWorkstation* tile) : QAccessibleWidget(tile, QAccessible::ListItem) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return tile()->spokenName();
        if (t == QAccessible::Description) return tile()->spokenDescription();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = tile()->Active();
        s.focusable = true;
        s.focused = tile()->hasFocus();
        if (!inView(tile())) s.invisible = s.offscreen = true;
        return s;
    }
    // A reader's press chooses the tile as a click does.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override {
        if (action == pressAction()) tile()->Press();
        else QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    // One object: what the tile holds is said in its name.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // A cell of the list's one column.
    bool isSelected() const override { return tile()->Active(); }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return tile()->parentWidget() ? int(tilesOf(tile()->parentWidget()).indexOf(tile())) : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    ucWorkstation* tile() const { return static_cast<ucWorkstation*>(widget()); }
};

// The list says which tile is selected as a table of one column says its
// selected row (the interface a screen reader reads a list's selection by).
class TileListAccessible : public QAccessibleWidget, public OneColumnTable {
public:
    explicit TileListAccessible(TileList* list) : QAccessibleWidget(list, QAccessible::List) {}

    QString text(QAccessible::Text t) const override {
        // Named as the tab of the workstations, unless a name was given.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return modFunctions::funLoadResString(10589);
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return int(tiles().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<ucWorkstation*> all = tiles();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(tiles().indexOf(qobject_cast<ucWorkstation*>(child->object()))) : -1;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* rowObject(int row) const override { return child(row); }
    int rowCount() const override { return childCount(); }
    QList<int> selectedRows() const override {
        QList<int> rows;
        const QList<ucWorkstation*> all = tiles();
        for (int i = 0; i < all.size(); ++i)
            if (all[i]->Active()) rows << i;
        return rows;
    }
    // The selection is the operator's: a click, F2 or an arrow key makes it.
    bool selectRow(int) override { return false; }
    bool unselectRow(int) override { return false; }

private:
    QList<ucWorkstation*> tiles() const { return tilesOf(widget()); }
};

QAccessibleInterface* factory(const QString& key, QObject* object) {
    if (key == QLatin1String("ucWorkstation"))
        if (auto* tile = qobject_cast<ucWorkstation*>(object)) return new TileItem(tile);
    if (key == QLatin1String("TileList"))
        if (auto* list = qobject_cast<TileList*>(object)) return new TileListAccessible(list);
    return nullptr;
}

}  // namespace

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

bool inView(const QWidget* widget) {
    if (!widget->isVisible()) return false;
    // The widget's rectangle, cut by every widget that holds it, in the
    // coordinates of each in turn.
    QRect shown = widget->rect();
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        shown &= w->rect();
        if (shown.isEmpty() || w->isWindow()) break;
        shown.translate(w->pos());
    }
    return !shown.isEmpty();
}

}  // namespace tileaccessible
