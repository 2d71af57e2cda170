#include "core/list_rows.h"

#include "core/one_column_table.h"
#include "core/reader_notices.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <memory>

namespace listrows {

namespace {

// A row with a box to tick: one the operator may tick, that shows a tick.
bool tickable(const QModelIndex& i) { return (i.flags() & Qt::ItemIsUserCheckable) && i.data(Qt::CheckStateRole).isValid(); }

// One row of a list, known by the model's row it stands for, which it
// follows when the model moves it; it reads the list when asked.
class ListRow : public QAccessibleInterface, public QAccessibleActionInterface, public QAccessibleTableCellInterface {
public:
    ListRow(QListView* view, const QModelIndex& index) : view_(view), index_(index) {}

    bool isValid() const override { return view_ && index_.isValid() && index_.model() == view_->model(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QAccessibleInterface* list = parent();
        return list ? list->window() : nullptr;
    }
    QAccessibleInterface* parent() const override { return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        const QModelIndex i = index();
        if (t == QAccessible::Name) {
            const QString spoken = i.data(Qt::AccessibleTextRole).toString();
            return spoken.isEmpty() ? i.data(Qt::DisplayRole).toString() : spoken;
        }
        if (t == QAccessible::Description) return i.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        return view_->visualRect(index()).translated(view_->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override {
        return isValid() && tickable(index()) ? QAccessible::CheckBox : QAccessible::ListItem;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QModelIndex i = index();
        s.disabled = !enabled();
        s.invisible = s.offscreen = !view_->isVisible() || view_->isRowHidden(row()) ||
                                    !view_->visualRect(i).intersects(view_->viewport()->rect());
        s.focusable = !s.disabled;
        s.focused = view_->hasFocus() && view_->currentIndex() == i;
        s.selectable = i.flags() & Qt::ItemIsSelectable;
        s.selected = view_->selectionModel() && view_->selectionModel()->isSelected(i);
        s.multiSelectable = view_->selectionMode() == QAbstractItemView::MultiSelection;
        s.extSelectable = view_->selectionMode() == QAbstractItemView::ExtendedSelection;
        if (tickable(i)) {
            const auto tick = static_cast<Qt::CheckState>(i.data(Qt::CheckStateRole).toInt());
            s.checkable = true;
            s.checked = tick == Qt::Checked;
            s.checkStateMixed = tick == Qt::PartiallyChecked;
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        if (t == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        return isValid() && enabled() ? QStringList{toggleAction(), pressAction()} : QStringList{};
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    // Toggle and Press are what a click and Space do: the row becomes the
    // current one, as a click makes it; then a row with a box takes Space,
    // which ticks or unticks it, and the list reacts as to the key (its
    // release included); any other row is clicked.
    void doAction(const QString& action) override {
        if ((action != toggleAction() && action != pressAction()) || !isValid() || !enabled()) return;
        const QPersistentModelIndex i = index();
        if (view_->currentIndex() != i) view_->setCurrentIndex(i);
        if (!view_ || view_->currentIndex() != i) return;
        if (!tickable(i)) {
            emit view_->clicked(i);
            return;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(view_, &press);
        if (!view_) return;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(view_, &release);
    }

    // A cell of the list's one column.
    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    const QListView* view() const { return view_; }
    int row() const { return index_.row(); }
    bool standsFor(const QModelIndex& i) const { return isValid() && index_ == i; }

private:
    QModelIndex index() const { return index_; }
    bool enabled() const { return view_->isEnabled() && (index().flags() & Qt::ItemIsEnabled); }

    QPointer<QListView> view_;
    QPersistentModelIndex index_;
};

// The list: its rows are its children, and it tells its selected rows as a
// table of one column does.
class ListRows : public QAccessibleWidget, public OneColumnTable {
public:
    explicit ListRows(QListView* view) : QAccessibleWidget(view, QAccessible::List) { follow(); }
    // Called as the list goes, its own part already gone: the row objects
    // are dropped without asking them anything of it.
    ~ListRows() override {
        for (QAccessible::Id id : rows_)
            if (QAccessible::accessibleInterface(id)) QAccessible::deleteAccessibleInterface(id);
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    int childCount() const override { return rowCount(); }
    QAccessibleInterface* child(int index) const override { return rowObject(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* r = dynamic_cast<const ListRow*>(child);
        return r && r->view() == view() && r->isValid() ? r->row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex i = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return i.isValid() ? rowObject(i.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const QModelIndex i = view()->currentIndex();
        return view()->hasFocus() && i.isValid() ? rowObject(i.row()) : nullptr;
    }

    int rowCount() const override {
        follow();
        const QAbstractItemModel* m = view()->model();
        return m ? m->rowCount(view()->rootIndex()) : 0;
    }
    QList<int> selectedRows() const override {
        QList<int> rows;
        if (const QItemSelectionModel* s = view()->selectionModel())
            for (const QModelIndex& i : s->selectedIndexes())
                if (i.parent() == view()->rootIndex() && i.column() == view()->modelColumn()) rows << i.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool selectRow(int r) override {
        const bool single = view()->selectionMode() == QAbstractItemView::SingleSelection;
        return select(r, single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select);
    }
    bool unselectRow(int r) override { return select(r, QItemSelectionModel::Deselect); }

    // The object of row `r`, made when first asked for and kept while its
    // row stays, also where the model moves it.
    QAccessibleInterface* rowObject(int r) const override {
        if (r < 0 || r >= rowCount()) return nullptr;
        if (ListRow* known = knownRow(r)) return known;
        auto* made = new ListRow(view(), indexOf(r));
        rows_ << QAccessible::registerAccessibleInterface(made);
        return made;
    }

private:
    QListView* view() const { return static_cast<QListView*>(widget()); }
    QModelIndex indexOf(int r) const { return view()->model()->index(r, view()->modelColumn(), view()->rootIndex()); }

    bool select(int r, QItemSelectionModel::SelectionFlags how) {
        QItemSelectionModel* s = view()->selectionModel();
        if (!s || r < 0 || r >= rowCount() || view()->selectionMode() == QAbstractItemView::NoSelection) return false;
        s->select(indexOf(r), how);
        return true;
    }

    // The object made for row `r` that stands for it still.
    ListRow* knownRow(int r) const {
        const QModelIndex i = indexOf(r);
        for (QAccessible::Id id : rows_)
            if (auto* known = static_cast<ListRow*>(QAccessible::accessibleInterface(id)); known && known->standsFor(i))
                return known;
        return nullptr;
    }

    // Drops the objects of rows `first` to `last` (every row for -1), and
    // those whose rows are gone.
    void dropRows(int first = 0, int last = -1) const {
        rows_.removeIf([&](QAccessible::Id id) {
            const auto* known = static_cast<ListRow*>(QAccessible::accessibleInterface(id));
            const bool drop = !known || !known->isValid() || (known->row() >= first && (last < 0 || known->row() <= last));
            if (drop && known) QAccessible::deleteAccessibleInterface(id);
            return drop;
        });
    }

    // Follows the list's model: rows that come or go make every row object
    // anew (a reader keeps what it read of an object); a row the model moves
    // keeps its object, and so do the rows it passes; a row whose text
    // changes is made anew; a tick that changes on a row a reader knows is
    // told.
    void follow() const {
        QAbstractItemModel* m = view()->model();
        if (m == followed_) return;
        watching_ = std::make_unique<QObject>();
        followed_ = m;
        dropRows();
        if (!m) return;
        QObject* context = watching_.get();
        const auto anew = [this] { dropRows(); };
        QObject::connect(m, &QAbstractItemModel::modelReset, context, anew);
        QObject::connect(m, &QAbstractItemModel::layoutChanged, context, anew);
        QObject::connect(m, &QAbstractItemModel::rowsInserted, context, anew);
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, context, anew);
        QObject::connect(m, &QAbstractItemModel::dataChanged, context,
                         [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                             if (from.parent() != view()->rootIndex()) return;
                             const bool all = roles.isEmpty();
                             if (all || roles.contains(Qt::DisplayRole) || roles.contains(Qt::AccessibleTextRole))
                                 dropRows(from.row(), to.row());
                             if (all || roles.contains(Qt::CheckStateRole)) tellTicks(from.row(), to.row());
                         });
    }
    // Only a row a reader already knows is told of: a row just filled in
    // (the list refilled, its tick set as it is added) says its tick when
    // the reader comes to it; told, each row of a fill said "checked" of an
    // object already gone.
    void tellTicks(int first, int last) const {
        QAccessible::State ticked;
        ticked.checked = true;
        for (int r = first; r <= last; ++r) {
            ListRow* known = knownRow(r);
            if (!known || !tickable(indexOf(r))) continue;
            QAccessibleStateChangeEvent told(known, ticked);
            readernotices::tell(&told);
        }
    }

    mutable QList<QAccessible::Id> rows_;  // the row objects made
    mutable QPointer<QAbstractItemModel> followed_;
    mutable std::unique_ptr<QObject> watching_;  // the model's signals reach the rows while it lives
};

// A combo box's list of choices is part of the combo box (core/combo_accessible.h).
bool choicesOfACombo(const QWidget* view) {
    for (const QWidget* w = view->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const QComboBox*>(w)) return true;
    return view->inherits("QComboBoxListView");
}

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* view = qobject_cast<QListView*>(object);
    return view && !choicesOfACombo(view) ? new ListRows(view) : nullptr;
}

// A press of the left button on a row that carries a box chooses the row
// before the box takes the press, as a press elsewhere on the row does.
class BoxPress : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton ||
            !watched->isWidgetType())
            return false;
        auto* view = qobject_cast<QListView*>(static_cast<QWidget*>(watched)->parentWidget());
        if (!view || view->viewport() != watched || !view->isEnabled() || choicesOfACombo(view)) return false;
        const QModelIndex i = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (i.isValid() && tickable(i) && (i.flags() & Qt::ItemIsEnabled) && view->currentIndex() != i) view->setCurrentIndex(i);
        return false;
    }
};

}  // namespace

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        if (qApp) qApp->installEventFilter(new BoxPress(qApp));
        return true;
    }();
    (void)installed;
}

}  // namespace listrows
