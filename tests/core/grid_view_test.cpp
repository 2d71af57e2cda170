// What a screen reader sees of a long grid: the header and the rows in view
// as children, every cell by row and column, cell objects that follow the
// view instead of piling up, the current cell kept, and the row the owner
// chose as the selection.
#include "core/grid_view.h"

#include "core/context_keys.h"
#include "core/grid_accessible.h"
#include "core/reader_notices.h"
#include "support/focus_notices.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Rows of six cells that name their place ("r7c2"); made on demand.
class PlacesModel : public QAbstractTableModel {
public:
    explicit PlacesModel(int rows) : rows_(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return QStringLiteral("r%1c%2").arg(i.row()).arg(i.column()) + suffix;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return QStringLiteral("head %1").arg(section);
    }
    QString suffix;  // after every cell's text
    void cutTo(int rows) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }

private:
    int rows_;
};

class GridAccessibility : public ::testing::Test {
protected:
    void SetUp() override {
        QAccessible::setActive(true);
        grid.setModel(&model);
        grid.verticalHeader()->hide();
        grid.resize(800, 300);  // every column in view
        grid.show();
        QApplication::processEvents();
        table = QAccessible::queryAccessibleInterface(&grid);
        ASSERT_TRUE(table && table->tableInterface());
    }
    void TearDown() override { QAccessible::setActive(false); }

    // What a client does that asks for the children: their number, then each.
    QList<QAccessibleInterface*> walk() const {
        QList<QAccessibleInterface*> children;
        const int n = table->childCount();
        for (int i = 0; i < n; ++i) children << table->child(i);
        return children;
    }
    int lastRowInView() const { return grid.rowAt(grid.viewport()->height() - 1); }
    static bool alive(QAccessible::Id id) { return QAccessible::accessibleInterface(id) != nullptr; }

    PlacesModel model{300000};
    GridView grid;
    QAccessibleInterface* table = nullptr;
};

TEST_F(GridAccessibility, AClientWalkingTheChildrenGetsTheHeaderAndTheRowsInViewOnly) {
    EXPECT_EQ(table->role(), QAccessible::Table);
    const int inView = lastRowInView() + 1;
    ASSERT_GT(inView, 1);
    ASSERT_EQ(table->childCount(), 6 * (1 + inView));  // not 6 x 300,001

    const QList<QAccessibleInterface*> children = walk();
    for (int i = 0; i < children.size(); ++i) {
        QAccessibleInterface* c = children[i];
        ASSERT_TRUE(c) << i;
        EXPECT_EQ(table->indexOfChild(c), i);
        EXPECT_EQ(c->parent(), table);
        if (i < 6) {
            EXPECT_EQ(c->role(), QAccessible::ColumnHeader);
            EXPECT_EQ(c->text(QAccessible::Name), QStringLiteral("head %1").arg(i));
        } else {
            const int row = i / 6 - 1, col = i % 6;
            EXPECT_EQ(c->role(), QAccessible::Cell);
            EXPECT_EQ(c->text(QAccessible::Name), QStringLiteral("r%1c%2").arg(row).arg(col));
            EXPECT_EQ(c->tableCellInterface()->rowIndex(), row);
            EXPECT_EQ(c->tableCellInterface()->columnIndex(), col);
            EXPECT_FALSE(c->state().invisible);
        }
    }
    EXPECT_EQ(table->child(children.size()), nullptr);

    // Every cell stays reachable by row and column.
    QAccessibleTableInterface* t = table->tableInterface();
    EXPECT_EQ(t->rowCount(), 300000);
    EXPECT_EQ(t->columnCount(), 6);
    QAccessibleInterface* far = t->cellAt(299999, 5);
    ASSERT_TRUE(far);
    EXPECT_EQ(far->text(QAccessible::Name), QStringLiteral("r299999c5"));
    EXPECT_TRUE(far->state().invisible);
    EXPECT_EQ(table->indexOfChild(far), -1);
    EXPECT_EQ(far->tableCellInterface()->columnHeaderCells().value(0), children[5]);
    EXPECT_EQ(t->cellAt(300000, 0), nullptr);
    EXPECT_EQ(t->cellAt(0, 6), nullptr);
}

TEST_F(GridAccessibility, CellObjectsFollowTheViewAndTheCurrentCellStays) {
    grid.setCurrentIndex(model.index(2, 3));
    // A cell beyond the view, asked again after the view moved: it answers
    // (its header, its place: no longer among the children) and only then goes.
    QAccessibleInterface* far = table->tableInterface()->cellAt(5000, 1);
    const QAccessible::Id farId = QAccessible::uniqueId(far);
    grid.scrollTo(model.index(150000, 0));
    EXPECT_EQ(far->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name), QStringLiteral("head 1"));
    EXPECT_EQ(table->indexOfChild(far), -1);
    EXPECT_FALSE(alive(farId));
    grid.scrollToTop();

    QSet<QAccessible::Id> before;
    for (QAccessibleInterface* c : walk()) before << QAccessible::uniqueId(c);
    const QAccessible::Id current = QAccessible::uniqueId(table->focusChild());
    ASSERT_TRUE(before.contains(current));

    grid.scrollToBottom();
    const QList<QAccessibleInterface*> after = walk();
    ASSERT_EQ(after.size(), before.size());
    QList<QAccessible::Id> inViewNow;
    for (int i = 6; i < after.size(); ++i) inViewNow << QAccessible::uniqueId(after[i]);
    EXPECT_EQ(after.last()->text(QAccessible::Name), QStringLiteral("r299999c5"));
    int kept = 0;
    for (QAccessible::Id id : before) kept += alive(id);
    EXPECT_EQ(kept, 6 + 1);  // the header cells and the current cell
    EXPECT_TRUE(alive(current));
    EXPECT_EQ(QAccessible::uniqueId(table->focusChild()), current);

    // Cells asked for by place beyond the view do not pile up either.
    QAccessibleTableInterface* t = table->tableInterface();
    QList<QAccessible::Id> asked;
    for (int row = 0; row < 20000; row += 7) asked << QAccessible::uniqueId(t->cellAt(row, row % 6));
    int living = 0;
    for (QAccessible::Id id : asked) living += alive(id);
    EXPECT_LE(living, after.size());
    EXPECT_TRUE(alive(asked.last()));

    // A cut to a few rows: the next walk finds only them.
    model.cutTo(2);
    QApplication::processEvents();  // the view lays its rows out again
    EXPECT_EQ(table->childCount(), 6 * 3);
    EXPECT_EQ(walk().last()->text(QAccessible::Name), QStringLiteral("r1c5"));
    for (QAccessible::Id id : inViewNow) EXPECT_FALSE(alive(id));
}

// A screen reader keeps the name an object gave it. Once the grid's texts
// change (a refill), an object read before that now says otherwise is
// replaced at once, under a new id, so that a reader holding it reads
// nothing stale; the place then answers with a new object of the new text.
TEST_F(GridAccessibility, AnObjectReadBeforeARefillThatNowReadsOtherwiseIsReplaced) {
    QAccessibleTableInterface* t = table->tableInterface();
    const QAccessible::Id read = QAccessible::uniqueId(t->cellAt(1, 1));
    ASSERT_EQ(QAccessible::accessibleInterface(read)->text(QAccessible::Name), QStringLiteral("r1c1"));
    model.suffix = QStringLiteral("*");
    emit model.dataChanged(model.index(0, 0), model.index(9, 5));
    EXPECT_FALSE(alive(read));
    QAccessibleInterface* now = t->cellAt(1, 1);
    EXPECT_NE(QAccessible::uniqueId(now), read);
    EXPECT_EQ(now->text(QAccessible::Name), QStringLiteral("r1c1*"));
}

// What a reader is told of the choice: "+ROW" for a row object that became
// selected, "-ROW" for one that is no longer, "selection ROW" for the
// selection's move to it (ROW: the row's first cell's text).
QStringList& choiceNotices() {
    static QStringList told;
    return told;
}
void recordChoice(QAccessibleEvent* event) {
    QAccessibleInterface* i = event->accessibleInterface();
    const QString row = i ? i->text(QAccessible::Name).section(u',', 0, 0) : QStringLiteral("none");
    if (event->type() == QAccessible::StateChanged)
        choiceNotices() << (i && i->state().selected ? u'+' : u'-') + row;
    else if (event->type() == QAccessible::Selection)
        choiceNotices() << QStringLiteral("selection ") + row;
}

// The row the owner chooses (and paints itself) is the table's selected row:
// its cells and its row object say they are selected, a row the model no
// longer has is no choice, and each move of the choice is told (the row
// left, the row chosen). The grid's own selection stays empty: it shows
// nothing the owner does not paint.
TEST_F(GridAccessibility, TheRowTheOwnerChoosesIsTheTablesSelection) {
    grid.setKeepsRows(true);
    QAccessibleTableInterface* t = table->tableInterface();
    EXPECT_EQ(t->selectedRowCount(), 0);
    EXPECT_TRUE(t->selectedCells().isEmpty());
    readernotices::sink() = recordChoice;
    choiceNotices().clear();

    grid.setChosenRow(200000);  // far beyond the view
    EXPECT_EQ(t->selectedRows(), QList<int>{200000});
    EXPECT_EQ(t->selectedRowCount(), 1);
    EXPECT_TRUE(t->isRowSelected(200000));
    EXPECT_FALSE(t->isRowSelected(0));
    const QList<QAccessibleInterface*> cells = t->selectedCells();
    ASSERT_EQ(cells.size(), 6);
    for (QAccessibleInterface* cell : cells) EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 200000);
    EXPECT_EQ(cells[3]->text(QAccessible::Name), QStringLiteral("r200000c3"));
    EXPECT_TRUE(cells[3]->state().selected);
    EXPECT_TRUE(cells[3]->state().selectable);
    QAccessibleInterface* other = t->cellAt(0, 3);
    EXPECT_FALSE(other->tableCellInterface()->isSelected());
    EXPECT_FALSE(other->state().selected);
    EXPECT_TRUE(other->state().selectable);
    EXPECT_TRUE(gridaccessible::row(&grid, 200000)->state().selected);
    EXPECT_EQ(choiceNotices(), (QStringList{"+r200000c0", "selection r200000c0"}));

    choiceNotices().clear();
    grid.setChosenRow(5);
    grid.setChosenRow(5);  // no move, nothing told
    EXPECT_EQ(choiceNotices(), (QStringList{"-r200000c0", "+r5c0", "selection r5c0"}));
    EXPECT_FALSE(gridaccessible::row(&grid, 200000)->state().selected);
    EXPECT_FALSE(grid.selectionModel()->hasSelection());

    model.cutTo(5);  // the chosen row is gone
    EXPECT_EQ(grid.chosenRow(), -1);
    EXPECT_EQ(t->selectedRowCount(), 0);
    EXPECT_TRUE(t->selectedCells().isEmpty());
    readernotices::sink() = &QAccessible::updateAccessibility;
}

// A grid on a page not shown (a list's tab behind the workstations page)
// is nothing a reader may meet on the screen: its header, its cells and its
// rows said they were showing, as their places lie in the grid's own view,
// and a reader read a hidden list's figures among the page it shows.
TEST(GridOnAHiddenPage, ItsHeaderCellsAndRowsShowOnlyWithThePage) {
    QAccessible::setActive(true);
    PlacesModel model{50};
    QTabWidget pages;
    pages.addTab(new QWidget, QStringLiteral("shown"));
    auto* grid = new GridView;
    grid->setModel(&model);
    pages.addTab(grid, QStringLiteral("behind"));
    pages.resize(800, 300);
    pages.show();
    QApplication::processEvents();
    grid->resize(800, 300);  // laid out as when its page was last shown

    const auto showing = [&] {
        QStringList said;
        for (QAccessibleInterface* o : {gridaccessible::cell(grid, -1, 0), gridaccessible::cell(grid, 0, 0),
                                        gridaccessible::row(grid, 0)})
            said << (o && !o->state().invisible ? QStringLiteral("showing") : QStringLiteral("-"));
        return said.join(u' ').toStdString();
    };
    EXPECT_EQ(showing(), "- - -");
    pages.setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(showing(), "showing showing showing");
    pages.setCurrentIndex(0);
    EXPECT_EQ(showing(), "- - -");
    QAccessible::setActive(false);
}

}  // namespace

namespace {
// A grid whose owner answers a move by moving the current cell again, as
// the lists do that keep whole rows (back to column 0).
class OwnedGrid : public GridView {
public:
    bool backToFirstColumn = false;

protected:
    void currentCellChanged(const QModelIndex& current, const QModelIndex&) override {
        if (backToFirstColumn && current.column() != 0) setCurrentIndex(current.sibling(current.row(), 0));
    }
};

struct GridNotices : ::testing::Test {
    GridNotices() {
        grid.setModel(&model);
        grid.resize(800, 300);
        grid.show();
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
        grid.setCurrentIndex(model.index(0, 0));
        told.take();
    }
    QStringList key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        told.take();
        QTest::keyClick(&grid, k, modifiers);
        return told.take();
    }

    FocusNotices told;

    PlacesModel model{50};
    OwnedGrid grid;
};
}  // namespace

// One notice per move of the operator's, naming where the move ended, after
// the owner has answered it: an owner that put the current cell back on
// column 0 made a screen reader say two cells.
TEST_F(GridNotices, OneNoticePerMoveNamingTheCellOrTheRowTheOwnerKeeps) {
    ASSERT_TRUE(grid.hasFocus());
    EXPECT_EQ(key(Qt::Key_Right), QStringList{"cell r0c1"});
    EXPECT_EQ(key(Qt::Key_End, Qt::ControlModifier), QStringList{"cell r49c5"});
    EXPECT_EQ(key(Qt::Key_Home, Qt::ControlModifier), QStringList{"cell r0c0"});
    EXPECT_EQ(key(Qt::Key_Left), QStringList{});  // no move, no notice

    grid.backToFirstColumn = true;
    EXPECT_EQ(key(Qt::Key_Right), QStringList{});  // back on the cell told last
    EXPECT_EQ(key(Qt::Key_Down), QStringList{"cell r1c0"});
    EXPECT_EQ(key(Qt::Key_Up), QStringList{"cell r0c0"});
    grid.setKeepsRows(true);
    grid.setColumnHidden(4, true);  // a hidden column is not read
    EXPECT_EQ(key(Qt::Key_Right), QStringList{"row r0c0, r0c1, r0c2, r0c3, r0c5"});
    // Right again ends on the same row: nothing new to say, as Left on column 0.
    EXPECT_EQ(key(Qt::Key_Right), QStringList{});
    EXPECT_EQ(key(Qt::Key_Right), QStringList{});
    EXPECT_EQ(key(Qt::Key_Left), QStringList{});
    // The same row reading otherwise is told again.
    model.suffix = QStringLiteral("*");
    EXPECT_EQ(key(Qt::Key_Right), QStringList{"row r0c0*, r0c1*, r0c2*, r0c3*, r0c5*"});
    model.suffix.clear();
    EXPECT_EQ(key(Qt::Key_End, Qt::ControlModifier), QStringList{"row r49c0, r49c1, r49c2, r49c3, r49c5"});
    EXPECT_EQ(grid.currentIndex(), model.index(49, 0));

    // The table's focus child is the row; it is no child of the table.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
    QAccessibleInterface* row = table->focusChild();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::Row);
    EXPECT_EQ(row->parent(), table);
    EXPECT_TRUE(row->state().focused);
    EXPECT_EQ(table->indexOfChild(row), -1);

    // Moves made while the grid has not the keyboard focus tell nothing, and
    // what was told before them no longer stands for where the grid is: a
    // key that lands back on the row told last tells it.
    grid.clearFocus();
    told.take();
    grid.setCurrentIndex(model.index(3, 2));
    grid.setCurrentIndex(model.index(48, 0));
    EXPECT_TRUE(told.take().isEmpty());
    grid.setFocus();
    EXPECT_EQ(key(Qt::Key_Down), QStringList{"row r49c0, r49c1, r49c2, r49c3, r49c5"});
}

TEST(GridView, IsNamedAfterItsCaptionWithoutTheColon) {
    GridView grid;
    grid.nameAfter(QStringLiteral("รายการสินค้า: "));
    EXPECT_EQ(grid.accessibleName(), QStringLiteral("รายการสินค้า"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&grid)->text(QAccessible::Name), QStringLiteral("รายการสินค้า"));
}

// A menu opened on the grid by the keyboard and closed by Escape: the focus
// is back on the grid, and the reader, last on the menu's item, is told the
// cell it is on again. Before, it was told nothing until the next key.
TEST_F(GridNotices, AMenuClosedByEscapeTellsTheReaderTheCellItIsBackOn) {
    QMenu menu;
    menu.addAction(QStringLiteral("item"));
    contextkeys::popUp(&menu, grid.keyboardMenuPoint());
    ASSERT_TRUE(menu.isVisible());
    told.take();
    QTest::keyClick(&menu, Qt::Key_Escape);
    ASSERT_FALSE(menu.isVisible());
    EXPECT_TRUE(grid.hasFocus());
    EXPECT_EQ(told.take(), QStringList{"cell r0c0"});
}
