#include "core/grid_view.h"

#include "core/context_keys.h"
#include "core/grid_accessible.h"
#include "core/helpers.h"
#include "core/reader_notices.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QPointer>

// Holds the notice of the current cell while an operator's step or a move
// runs (the owner's handlers may move the current cell again); the notice
// follows when the outermost hold ends.
class NoticeHold {
public:
    explicit NoticeHold(GridView* grid) : grid_(grid) { ++grid->holds_; }
    ~NoticeHold() {
        if (!grid_ || --grid_->holds_ > 0 || !grid_->untold_) return;
        grid_->tellCurrent();
    }
    NoticeHold(const NoticeHold&) = delete;
    NoticeHold& operator=(const NoticeHold&) = delete;

private:
    QPointer<GridView> grid_;
};

GridView::GridView(QWidget* parent) : QTableView(parent) { gridaccessible::install(); }

void GridView::setKeepsRows(bool rows) { keepsRows_ = rows; }

void GridView::setChosenRow(int row) {
    if (row < 0) row = -1;
    if (row == chosenRow_) return;
    const int before = chosenRow();
    chosenRow_ = row;
    gridaccessible::chosenRowChanged(this, before, chosenRow());
}

int GridView::chosenRow() const {
    return model() && chosenRow_ < model()->rowCount(rootIndex()) ? chosenRow_ : -1;
}

void GridView::nameAfter(const QString& caption) { modGlobalFunctions::subNameAfter(this, caption); }

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);  // not the table's notice by child number
    const NoticeHold hold(this);
    untold_ = true;
    currentCellChanged(current, previous);
}

void GridView::currentCellChanged(const QModelIndex&, const QModelIndex&) {}

QPoint GridView::keyboardMenuPoint() const {
    const QRect cell = visualRect(currentIndex());
    const QPoint at = cell.isValid() ? cell.bottomLeft() : QPoint(0, 0);
    return viewport()->mapToGlobal(at);
}

bool GridView::event(QEvent* event) {
    if (contextkeys::opensMenu(event)) {
        event->accept();
        emit contextMenuKey();
        return true;
    }
    // While the focus is elsewhere the reader hears other things (the find
    // box, a question), and a find may land on the row told last: the key
    // that comes back tells the row again.
    if (event->type() == QEvent::FocusOut) lastTold_ = {};
    // A menu opened on the grid closed (Escape, or an item taken): the
    // focus is back on the grid, and the reader, last on the menu, is told
    // where.
    if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) {
        const bool done = QTableView::event(event);
        tellCurrent();
        return done;
    }
    if (event->type() != QEvent::KeyPress) return QTableView::event(event);
    const NoticeHold hold(this);
    return QTableView::event(event);
}

void GridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    QTableView::dataChanged(topLeft, bottomRight, roles);
    textsChanged();
}

void GridView::textsChanged() { gridaccessible::renew(this); }

void GridView::tellEntry(const QFocusEvent* event) {
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) emit enteredByKeyboard();
}

bool GridView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const NoticeHold hold(this);
        return QTableView::viewportEvent(event);
    }
    default: return QTableView::viewportEvent(event);
    }
}

void GridView::tellCurrent() {
    untold_ = false;
    // Made whether or not a client listens (the notice then goes nowhere): a
    // few objects once per move of the operator's.
    const QModelIndex current = currentIndex();
    QAccessibleInterface* told = nullptr;
    if (current.isValid() && hasFocus())
        told = keepsRows_ ? gridaccessible::row(this, current.row()) : gridaccessible::cell(this, current.row(), current.column());
    if (!told) {
        // A move the reader was not told (the program's, while the focus is
        // elsewhere: a find): what it heard last no longer says where the
        // grid is, so the next key tells where it lands, also on that row.
        lastTold_ = {};
        return;
    }
    // A move that ends where the last notice was, reading the same, tells
    // nothing new: Right in a list of whole rows (put back on column 0).
    Told now{current.row(), keepsRows_ ? -1 : current.column(), told->text(QAccessible::Name)};
    if (now == lastTold_) return;
    lastTold_ = std::move(now);
    QAccessibleEvent focus(told, QAccessible::Focus);
    readernotices::tell(&focus);
}
