// The list grid as a screen reader sees it, and as Tab meets it.
#include "catalogue/list_grid.h"
#include "support/tab_walk.h"

#include <QAccessible>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// A client that asks a long card list for its children gets the title row
// and the rows in view, not one object per cell of the whole list.
TEST(ListGrid, AScreenReaderSeesTheTitleAndTheRowsInViewOfALongList) {
    QAccessible::setActive(true);
    catalogue::ListGrid g;
    g.resize(600, 300);
    g.setCols(6);
    g.setRows(300001);
    g.setText(0, 1, QStringLiteral("Number"));
    g.setText(1, 0, QStringLiteral("first"));
    g.setText(300000, 5, QStringLiteral("last"));
    g.show();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&g);
    const int inView = g.height() / g.verticalHeader()->defaultSectionSize() + 2;
    ASSERT_LE(table->childCount(), 6 * (1 + inView));
    for (int i = 0; i < table->childCount(); ++i) ASSERT_TRUE(table->child(i)) << i;
    EXPECT_EQ(table->child(1)->text(QAccessible::Name), QStringLiteral("Number"));
    EXPECT_EQ(table->child(6)->text(QAccessible::Name), QStringLiteral("first"));
    EXPECT_EQ(table->tableInterface()->cellAt(299999, 5)->text(QAccessible::Name), QStringLiteral("last"));
    QAccessible::setActive(false);
}

// Tab in the card list went from cell to cell and never left it (21 presses
// gave no focus event).
TEST(ListGrid, TabLeavesTheList) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* g = new catalogue::ListGrid;
    g->setAccessibleName(QStringLiteral("Cards"));
    g->setCols(3);
    g->setRows(6);
    layout->addWidget(g);
    layout->addWidget(new QPushButton(QStringLiteral("Find")));
    const TabWalk walk = walkByTab(&window);
    EXPECT_TRUE(walk.stuck.isEmpty()) << walk.stuck.toStdString();
    EXPECT_EQ(walk.cycle.size(), 2);
}
