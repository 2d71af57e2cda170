#include "core/tab_order.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QSet>
#include <QStackedLayout>
#include <QWidget>
#include <algorithm>
#include <tuple>

namespace taborder {

namespace {

bool takesTab(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !w->isWindow(); }

// A cell of a grid layout: its place, its extent and its item's index.
struct Cell {
    int row, column, rows, columns, index;
    int lastRow() const { return row + rows - 1; }
};

// The cells of a grid in reading order: row by row, each left to right;
// but rows that a cell stands over together are one band, read by its
// columns where that cell's edges cut it: what stands left of the cell (a
// name and a type box, row by row), the cell (the buttons beside both),
// then what stands right of it.
void readGrid(QList<Cell> cells, QList<int>& out) {
    const auto rowByRow = [](const Cell& a, const Cell& b) { return std::pair(a.row, a.column) < std::pair(b.row, b.column); };
    std::stable_sort(cells.begin(), cells.end(), rowByRow);
    for (qsizetype start = 0; start < cells.size();) {
        // The band: the rows its cells stand over together.
        int last = cells[start].lastRow();
        qsizetype end = start + 1;
        for (; end < cells.size() && cells[end].row <= last; ++end) last = std::max(last, cells[end].lastRow());
        const QList<Cell> band = cells.mid(start, end - start);
        start = end;
        // Where the edges of a cell over several rows cut the band: no cell
        // of the band crosses them.
        QList<int> cuts;
        for (const Cell& tall : band) {
            if (tall.rows < 2) continue;
            for (int edge : {tall.column, tall.column + tall.columns}) {
                const bool crossed = std::any_of(band.begin(), band.end(), [edge](const Cell& c) {
                    return c.column < edge && edge < c.column + c.columns;
                });
                if (!crossed && !cuts.contains(edge)) cuts << edge;
            }
        }
        std::sort(cuts.begin(), cuts.end());
        QList<QList<Cell>> columns(cuts.size() + 1);
        for (const Cell& c : band) columns[std::upper_bound(cuts.begin(), cuts.end(), c.column) - cuts.begin()] << c;
        columns.removeIf([](const QList<Cell>& part) { return part.isEmpty(); });
        if (columns.size() < 2) {
            for (const Cell& c : band) out << c.index;
            continue;
        }
        for (const QList<Cell>& part : std::as_const(columns)) readGrid(part, out);
    }
}

// The items of a layout in the order they are read; false for a layout that
// keeps no rows and columns of its own (the main window's bars and docks):
// its widgets are read by their places.
bool itemsInOrder(QLayout* layout, QList<QLayoutItem*>& items) {
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        QList<Cell> cells;
        for (int i = 0; i < grid->count(); ++i) {
            Cell c{0, 0, 1, 1, i};
            grid->getItemPosition(i, &c.row, &c.column, &c.rows, &c.columns);
            cells << c;
        }
        QList<int> order;
        readGrid(cells, order);
        for (int i : order) items << grid->itemAt(i);
        return true;
    }
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        QList<std::tuple<int, int, int>> at;  // row, role, index
        for (int i = 0; i < form->count(); ++i) {
            int row;
            QFormLayout::ItemRole role;
            form->getItemPosition(i, &row, &role);
            at.append({row, int(role), i});
        }
        std::sort(at.begin(), at.end());
        for (const auto& [row, role, i] : at) items << form->itemAt(i);
        return true;
    }
    if (!qobject_cast<QBoxLayout*>(layout) && !qobject_cast<QStackedLayout*>(layout)) return false;
    for (int i = 0; i < layout->count(); ++i) items << layout->itemAt(i);
    if (auto* box = qobject_cast<QBoxLayout*>(layout))
        if (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop)
            std::reverse(items.begin(), items.end());
    return true;
}

// Numbers the widgets of `layout`, nested layouts included, in reading order.
void rank(QLayout* layout, QHash<const QWidget*, int>& ranks) {
    QList<QLayoutItem*> items;
    if (!itemsInOrder(layout, items)) return;
    for (QLayoutItem* item : items) {
        if (QWidget* w = item->widget()) ranks.insert(w, int(ranks.size()));
        else if (QLayout* inner = item->layout()) rank(inner, ranks);
    }
}

// Two rectangles that only touch (or overlap by a pixel or two) stand apart.
constexpr int kTouch = 2;

// What is read as one where it stands: a widget, or a frame drawn behind
// widgets (a border shape) with those it holds.
struct Unit {
    QRect place;
    QList<QWidget*> widgets;  // in reading order
};

qint64 area(const QRect& r) { return qint64(r.width()) * r.height(); }

// Units in reading order: the bands across that no unit spans top to
// bottom, then within a band its columns left to right, each again the
// same way.
QList<Unit> cut(QList<Unit> units) {
    if (units.size() < 2) return units;
    const auto split = [&units](auto start, auto end) {
        std::stable_sort(units.begin(), units.end(), [&](const Unit& a, const Unit& b) { return start(a.place) < start(b.place); });
        QList<QList<Unit>> parts;
        int reach = 0;
        for (const Unit& u : units) {
            if (parts.isEmpty() || start(u.place) >= reach - kTouch) {
                parts.append(QList<Unit>());
                reach = end(u.place);
            }
            parts.last() << u;
            reach = std::max(reach, end(u.place));
        }
        return parts;
    };
    const auto inTurn = [](const QList<QList<Unit>>& parts) {
        QList<Unit> out;
        for (const QList<Unit>& part : parts) out << cut(part);
        return out;
    };
    const auto bands = split([](const QRect& r) { return r.top(); }, [](const QRect& r) { return r.top() + r.height(); });
    if (bands.size() > 1) return inTurn(bands);
    const auto columns = split([](const QRect& r) { return r.left(); }, [](const QRect& r) { return r.left() + r.width(); });
    if (columns.size() > 1) return inTurn(columns);
    // Overlapping every way: top, then left.
    std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) {
        return std::pair(a.place.top(), a.place.left()) < std::pair(b.place.top(), b.place.left());
    });
    return units;
}

// Widgets placed by their rectangles, in reading order, and the frames drawn
// behind them: the widgets a frame holds are read together where it stands
// (the journal filters in their border before the results beside them,
// though the results' tab strip stands higher than any filter).
QList<QWidget*> byPlace(const QList<QWidget*>& widgets, const QList<QWidget*>& frames) {
    // Each widget goes with the largest frame around it; the frames within
    // that one order what it holds.
    QHash<QWidget*, QList<QWidget*>> held;
    QList<Unit> units;
    for (QWidget* w : widgets) {
        QWidget* around = nullptr;
        for (QWidget* f : frames)
            if (f->geometry().contains(w->geometry()) && (!around || area(f->geometry()) > area(around->geometry()))) around = f;
        if (around) held[around] << w;
        else units.append({w->geometry(), {w}});
    }
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const QRect place = it.key()->geometry();
        QList<QWidget*> within;
        for (QWidget* f : frames)
            if (f != it.key() && place.contains(f->geometry())) within << f;
        units.append({place, byPlace(it.value(), within)});
    }
    QList<QWidget*> out;
    for (const Unit& u : cut(units)) out << u.widgets;
    return out;
}

// The children of `container` that take Tab or hold controls that do, in
// reading order: as its layout has them, the others by their places after.
QList<QWidget*> childrenInOrder(QWidget* container, const QSet<const QWidget*>& reached) {
    QList<QWidget*> children, frames;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) continue;
        if (reached.contains(w)) children << w;
        else if (!w->isHidden() && !qobject_cast<QLabel*>(w)) frames << w;  // a shape or frame drawn behind
    }
    QHash<const QWidget*, int> ranks;
    if (QLayout* layout = container->layout()) rank(layout, ranks);
    QList<QWidget*> laid, placed;
    for (QWidget* w : children) (ranks.contains(w) ? laid : placed) << w;
    std::sort(laid.begin(), laid.end(), [&](QWidget* a, QWidget* b) { return ranks[a] < ranks[b]; });
    return laid + byPlace(placed, frames);
}

void walk(QWidget* container, const QSet<const QWidget*>& reached, QList<QWidget*>& out) {
    for (QWidget* w : childrenInOrder(container, reached)) {
        if (takesTab(w)) out << w;
        walk(w, reached, out);
    }
}

// The options a set holds with `option`: those of its exclusive button
// group, else the options beside it that exclude one another; empty when it
// is an option of its own.
QList<QRadioButton*> setOf(QRadioButton* option) {
    QList<QRadioButton*> set;
    if (QButtonGroup* group = option->group()) {
        if (group->exclusive())
            for (QAbstractButton* b : group->buttons())
                if (auto* o = qobject_cast<QRadioButton*>(b)) set << o;
    } else if (option->autoExclusive() && option->parentWidget()) {
        for (QRadioButton* o : option->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (o->autoExclusive() && !o->group()) set << o;
    }
    return set;
}

// A set of options is one Tab stop, at the option chosen (at the first, top
// to bottom and left to right, where none is chosen or the chosen one cannot
// take the focus now); the arrow keys move among them and choose. Qt keeps
// the stop at the option that last had the focus, the first before any did:
// Tab met the first option whatever the set held (a reader heard "not
// checked" while another was the choice), and an option focused took the
// stop from the sets in the frames inside its own.
void oneStopPerOptionSet(QWidget* window) {
    QSet<QRadioButton*> done;
    for (QRadioButton* option : window->findChildren<QRadioButton*>()) {
        if (option->window() != window || done.contains(option)) continue;
        QList<QRadioButton*> set = setOf(option);
        for (QRadioButton* o : set) done << o;
        set.removeIf([](QRadioButton* o) { return !(o->focusPolicy() & Qt::ClickFocus); });  // kept out of the focus
        if (set.size() < 2) continue;
        const auto reachable = [window](const QRadioButton* o) { return o->isEnabled() && o->isVisibleTo(window); };
        QRadioButton* stop = nullptr;
        for (QRadioButton* o : set)
            if (o->isChecked() && reachable(o)) stop = o;
        if (!stop) {
            const auto place = [window](const QWidget* o) {
                const QPoint at = o->mapTo(window, QPoint(0, 0));
                return std::pair(at.y(), at.x());
            };
            for (QRadioButton* o : set)
                if (reachable(o) && (!stop || place(o) < place(stop))) stop = o;
        }
        for (QRadioButton* o : set) {
            const auto policy = o == stop ? o->focusPolicy() | Qt::TabFocus : o->focusPolicy() & ~Qt::TabFocus;
            if (policy != o->focusPolicy()) o->setFocusPolicy(Qt::FocusPolicy(int(policy)));
        }
    }
}

// A control that hands the focus to one inside it (a button box to its
// default button) stands right before that one in the chain, as Qt puts it
// when the hand-over is set: Tab landing on it lands on the control inside,
// Shift+Tab passes it by. The order set above moves the control inside and
// leaves the outer one behind, where Tab met it after the window's last
// control and went back to the control inside: from a file dialog's name
// box Tab went round its buttons and its type box for ever.
void standBeforeProxies(QWidget* window) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
        QWidget* proxy = w->focusProxy();
        if (!proxy || w->window() != window || !w->isAncestorOf(proxy)) continue;
        // Setting the hand-over again puts the control back before it.
        w->setFocusProxy(nullptr);
        w->setFocusProxy(proxy);
    }
}

QList<QWidget*> arrangeWindow(QWidget* window) {
    oneStopPerOptionSet(window);
    // Tab leaves a table: its cells are walked with the arrow keys.
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
        if (view->window() == window) view->setTabKeyNavigation(false);
    const QList<QWidget*> order = readingOrder(window);
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    standBeforeProxies(window);
    return order;
}

class Follower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget->isWindow()) {
            const QList<QWidget*> order = arrangeWindow(widget);
            // Where the typing starts, unless the window chose: the first
            // control read. (Left to Qt, the first after the window in the
            // Tab order, which is a ring: the control it was made with first.)
            if (!widget->focusWidget())
                for (QWidget* w : order)
                    if (w->isVisibleTo(widget) && w->isEnabled()) {
                        w->setFocus(Qt::TabFocusReason);
                        break;
                    }
        } else if (event->type() == QEvent::KeyPress) {
            // Once a press: the key goes first to the control that has the focus.
            const auto* key = static_cast<const QKeyEvent*>(event);
            const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            QWidget* focus = widget->window()->focusWidget();
            if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && widget == (focus ? focus : widget->window()))
                arrange(widget->window());
        }
        return false;
    }
};

}  // namespace

void install() {
    static Follower* follower = nullptr;
    if (follower || !qApp) return;
    follower = new Follower(qApp);
    qApp->installEventFilter(follower);
}

QList<QWidget*> readingOrder(QWidget* window) {
    // What holds a control that takes Tab, up to the window.
    QSet<const QWidget*> reached;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !takesTab(w)) continue;
        for (const QWidget* p = w; p && p != window && !reached.contains(p); p = p->parentWidget()) reached << p;
    }
    QList<QWidget*> out;
    walk(window, reached, out);
    return out;
}

void arrange(QWidget* window) {
    if (window) arrangeWindow(window);
}

}  // namespace taborder
