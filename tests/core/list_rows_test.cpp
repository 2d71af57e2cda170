// What a screen reader meets in a list: a row that carries a box to tick is
// a check box that says whether it is ticked and is told when the tick
// changes, and the reader's Toggle and Press tick it as Space does; another
// row is a list item that they choose as a click does; a disabled list or
// row takes no action. A row being filled in is not told of.
#include "core/list_rows.h"
#include "core/reader_notices.h"
#include "core/toggle_accessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <optional>

namespace {
// The rows: a ticked box, an empty box, a row without a box, a box that
// cannot be ticked.
struct TickList {
    QListWidget list;
    int spaceReleases = 0;  // what the list was told of Space's release
    TickList() {
        toggleaccessible::install();
        const auto row = [this](const char* text, Qt::ItemFlags flags, std::optional<Qt::CheckState> tick) {
            auto* item = new QListWidgetItem(QLatin1String(text), &list);
            item->setFlags(flags);
            if (tick) item->setCheckState(*tick);
        };
        const Qt::ItemFlags usable = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        row("ticked", usable, Qt::Checked);
        row("open", usable, Qt::Unchecked);
        row("plain", Qt::ItemIsEnabled | Qt::ItemIsSelectable, std::nullopt);
        row("greyed", Qt::ItemIsSelectable | Qt::ItemIsUserCheckable, Qt::Unchecked);
        list.show();
        QApplication::processEvents();
        struct Releases : QObject {
            int* count;
            // Owned by the list, so that it goes with the fixture.
            Releases(int* c, QObject* owner) : QObject(owner), count(c) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) ++*count;
                return false;
            }
        };
        list.installEventFilter(new Releases(&spaceReleases, &list));
    }
    QAccessibleInterface* row(int r) { return QAccessible::queryAccessibleInterface(&list)->child(r); }
    void act(int r, const QString& action) { row(r)->actionInterface()->doAction(action); }
};

// The notices a reader was told, as "name: checked" or "name: not checked"
// for each change of a tick.
QStringList& ticksTold() {
    static QStringList told;
    return told;
}
void hearTicks(QAccessibleEvent* event) {
    if (event->type() != QAccessible::StateChanged || !static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().checked)
        return;
    QAccessibleInterface* i = event->accessibleInterface();
    ticksTold() << i->text(QAccessible::Name) + (i->state().checked ? QStringLiteral(": checked") : QStringLiteral(": not checked"));
}
}  // namespace

TEST(ListRows, ARowWithABoxIsACheckBoxThatSaysItsTickAndIsToldWhenItChanges) {
    TickList t;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&t.list);
    ASSERT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 4);
    struct Expected {
        QAccessible::Role role;
        bool checkable, checked, acts;
    };
    const Expected expected[] = {{QAccessible::CheckBox, true, true, true},
                                 {QAccessible::CheckBox, true, false, true},
                                 {QAccessible::ListItem, false, false, true},
                                 {QAccessible::CheckBox, true, false, false}};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        QAccessibleInterface* row = t.row(r);
        EXPECT_EQ(row->text(QAccessible::Name), t.list.item(r)->text());
        EXPECT_EQ(row->role(), expected[r].role);
        EXPECT_EQ(row->state().checkable, expected[r].checkable);
        EXPECT_EQ(row->state().checked, expected[r].checked);
        EXPECT_EQ(!row->actionInterface()->actionNames().isEmpty(), expected[r].acts);
        EXPECT_EQ(list->indexOfChild(row), r);
    }

    readernotices::sink() = hearTicks;
    ticksTold().clear();
    t.list.item(1)->setCheckState(Qt::Checked);  // as the program ticks
    t.list.item(0)->setCheckState(Qt::Unchecked);
    t.list.item(2)->setText(QStringLiteral("renamed"));  // no tick: nothing told
    // A row filled in, its tick set as it comes: nothing told (the reader
    // knows no object of it yet); the next change of its tick is.
    auto* added = new QListWidgetItem(QStringLiteral("added"), &t.list);
    added->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    added->setCheckState(Qt::Checked);
    ASSERT_EQ(t.row(4)->text(QAccessible::Name), QStringLiteral("added"));
    added->setCheckState(Qt::Unchecked);
    readernotices::sink() = &QAccessible::updateAccessibility;
    EXPECT_EQ(ticksTold(), QStringList({"open: checked", "ticked: not checked", "added: not checked"}));
    EXPECT_FALSE(t.row(0)->state().checked);
    EXPECT_EQ(t.row(2)->text(QAccessible::Name), QStringLiteral("renamed"));
}

// Each action on each row, in a list built anew: what Space does (the tick
// changed once, the row current, the key's release told to the list), what
// a click on a row without a box does (the row chosen, the click told), and
// nothing where the row or the list is disabled.
TEST(ListRows, AReadersToggleAndPressTickARowAsSpaceAndChooseAPlainRowAsAClick) {
    for (const QString& action : {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
        SCOPED_TRACE(action.toStdString());
        for (int r : {0, 1}) {
            TickList t;
            const Qt::CheckState before = t.list.item(r)->checkState();
            QSignalSpy changed(&t.list, &QListWidget::itemChanged);
            t.act(r, action);
            EXPECT_NE(t.list.item(r)->checkState(), before) << r;
            EXPECT_EQ(changed.count(), 1) << r;
            EXPECT_EQ(t.list.currentRow(), r);
            EXPECT_EQ(t.spaceReleases, 1);
            EXPECT_TRUE(t.row(r)->state().checked != (before == Qt::Checked));
            t.act(r, action);  // and back
            EXPECT_EQ(t.list.item(r)->checkState(), before);
        }
        {
            TickList t;
            QSignalSpy clicked(&t.list, &QListWidget::itemClicked);
            t.act(2, action);
            EXPECT_EQ(t.list.currentRow(), 2);
            EXPECT_TRUE(t.list.item(2)->isSelected());
            EXPECT_EQ(clicked.count(), 1);
        }
        {
            TickList t;
            t.act(3, action);  // a box that cannot be ticked
            EXPECT_EQ(t.list.item(3)->checkState(), Qt::Unchecked);
            t.list.setEnabled(false);
            const int current = t.list.currentRow();
            EXPECT_TRUE(t.row(1)->actionInterface()->actionNames().isEmpty());
            t.act(1, action);
            EXPECT_EQ(t.list.item(1)->checkState(), Qt::Unchecked);
            EXPECT_EQ(t.list.currentRow(), current);
            EXPECT_EQ(t.spaceReleases, 0);
        }
    }
}

// A row the list's model moves stays the object a reader knows, and so do
// the rows it passes; a change of its tick is told on it there. Rows that
// come or go make every row anew (a reader keeps what it read of an object).
TEST(ListRows, ARowMovedStaysTheObjectAReaderKnows) {
    TickList t;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&t.list);
    const auto ids = [&] {
        QList<QAccessible::Id> out;
        for (int r = 0; r < list->childCount(); ++r) out << QAccessible::uniqueId(list->child(r));
        return out;
    };
    const QList<QAccessible::Id> before = ids();
    ASSERT_TRUE(t.list.model()->moveRow(QModelIndex(), 1, QModelIndex(), 0));  // "open" first
    EXPECT_EQ(ids(), (QList<QAccessible::Id>{before[1], before[0], before[2], before[3]}));
    EXPECT_EQ(t.row(0)->text(QAccessible::Name), QStringLiteral("open"));

    readernotices::sink() = hearTicks;
    ticksTold().clear();
    t.list.item(0)->setCheckState(Qt::Checked);
    readernotices::sink() = &QAccessible::updateAccessibility;
    EXPECT_EQ(ticksTold(), QStringList{QStringLiteral("open: checked")});

    new QListWidgetItem(QStringLiteral("added"), &t.list);
    EXPECT_FALSE(QAccessible::accessibleInterface(before[1]));
}
