// Tab walks a window in the order it is read: by its layouts' rows and
// columns where it is laid out, by its controls' places where they are
// placed, a frame whole where it stands; and it leaves a table.
#include "core/tab_order.h"
#include "support/tab_walk.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
QStringList names(const QList<QWidget*>& widgets) {
    QStringList out;
    for (QWidget* w : widgets) out << w->objectName();
    return out;
}

template <class T>
T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    w->setAccessibleName(QLatin1String(name));
    return w;
}

// A control placed by its rectangle, as the main window's pages place theirs.
template <class T>
T* placed(QWidget* parent, const char* name, const QRect& place) {
    T* w = named<T>(parent, name);
    w->setGeometry(place);
    return w;
}
}  // namespace

// As the options dialog is built: the buttons made first, the page of two
// columns (each control made in a column of its own) put into a frame after.
TEST(TabOrder, ALaidOutDialogIsWalkedByItsRowsAndColumnsItsButtonsLast) {
    QDialog d;
    auto* ok = named<QPushButton>(&d, "ok");
    auto* cancel = named<QPushButton>(&d, "cancel");
    auto* page = new QFrame;
    auto* columns = new QHBoxLayout(page);
    auto* left = new QGridLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* table = named<QTableWidget>(page, "table");
    table->setRowCount(3);
    table->setColumnCount(3);
    right->addWidget(table);
    auto* second = named<QLineEdit>(page, "second");
    auto* first = named<QLineEdit>(page, "first");
    auto* check = named<QCheckBox>(page, "check");
    left->addWidget(check, 2, 0, 1, 2);
    left->addWidget(second, 1, 1);
    left->addWidget(first, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(page);
    layout->addLayout(buttons);

    EXPECT_EQ(names(taborder::readingOrder(&d)), QStringList({"first", "second", "check", "table", "ok", "cancel"}));
    // Shown, the first control holds the focus.
    taborder::install();
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_EQ(QApplication::focusWidget(), first);
    expectTabWalksInReadingOrder(&d);
}

// A window whose controls are placed by their rectangles (the main window's
// pages), made in no particular order: the bands top to bottom, the columns
// of a band left to right; a frame's controls together where it stands; a
// control shown later takes its place at the next Tab.
TEST(TabOrder, AWindowPlacedByRectanglesIsWalkedByItsBandsAndColumns) {
    QWidget w;
    w.resize(400, 300);
    placed<QPushButton>(&w, "close", {300, 260, 80, 24});
    auto* frame = placed<QFrame>(&w, "frame", {200, 10, 190, 200});
    placed<QLineEdit>(frame, "inFrameLower", {10, 60, 150, 24});
    placed<QLineEdit>(frame, "inFrameUpper", {10, 10, 150, 24});
    placed<QLineEdit>(&w, "lower", {10, 60, 150, 24});
    placed<QLineEdit>(&w, "upper", {10, 10, 150, 24});
    auto* later = placed<QPushButton>(&w, "later", {10, 260, 80, 24});
    later->hide();
    auto* grid = placed<QTableWidget>(&w, "grid", {10, 100, 150, 100});
    grid->setRowCount(4);
    grid->setColumnCount(2);

    EXPECT_EQ(names(taborder::readingOrder(&w)),
              QStringList({"upper", "lower", "grid", "inFrameUpper", "inFrameLower", "later", "close"}));
    w.show();
    expectTabWalksInReadingOrder(&w);
    later->show();
    expectTabWalksInReadingOrder(&w);
}

// A journal page: the filters in a border drawn behind them on the left, the
// results' tab strip and grid on the right; the strip stands higher than any
// filter, yet the filters, read whole where their border stands, come first.
TEST(TabOrder, ControlsInABorderDrawnBehindThemAreReadTogetherWhereItStands) {
    QWidget w;
    w.resize(420, 320);
    placed<QPushButton>(&w, "strip", {200, 0, 200, 24});
    placed<QTableWidget>(&w, "results", {200, 26, 200, 270});
    placed<QFrame>(&w, "border", {0, 0, 190, 300})->lower();
    placed<QPushButton>(&w, "process", {10, 250, 170, 24});
    placed<QCheckBox>(&w, "today", {10, 40, 170, 20});
    EXPECT_EQ(names(taborder::readingOrder(&w)), QStringList({"today", "process", "strip", "results"}));
}

// A set of options is one stop, at the option chosen: Qt stopped at the
// first of the set (the last going back), and a reader heard "not checked"
// while another option held the choice. The arrows choose another; Tab then
// stops at it. A set with none chosen stops at its first option; a click
// still reaches any of them.
TEST(TabOrder, TabStopsAtTheChosenOptionOfASet) {
    QWidget w;
    auto* layout = new QVBoxLayout(&w);
    auto* before = named<QLineEdit>(&w, "before");
    layout->addWidget(before);
    QRadioButton* option[3];
    for (int i = 0; i < 3; ++i) {
        layout->addWidget(option[i] = named<QRadioButton>(&w, "option"));
        option[i]->setText(QStringLiteral("option %1").arg(i));
    }
    auto* after = named<QLineEdit>(&w, "after");
    layout->addWidget(after);
    auto* none = new QFrame(&w);  // a set of its own, none chosen
    auto* noneLayout = new QVBoxLayout(none);
    auto* firstOfNone = named<QRadioButton>(none, "firstOfNone");
    noneLayout->addWidget(firstOfNone);
    noneLayout->addWidget(named<QRadioButton>(none, "secondOfNone"));
    layout->addWidget(none);
    option[1]->setChecked(true);
    taborder::install();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // Each key to the control that has the focus, as the keyboard sends it.
    const auto press = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        return QApplication::focusWidget();
    };
    before->setFocus();
    EXPECT_EQ(press(Qt::Key_Tab), option[1]);
    EXPECT_EQ(press(Qt::Key_Tab), after);
    EXPECT_EQ(press(Qt::Key_Tab), firstOfNone);
    after->setFocus();
    EXPECT_EQ(press(Qt::Key_Backtab), option[1]);
    EXPECT_EQ(press(Qt::Key_Down), option[2]);
    EXPECT_TRUE(option[2]->isChecked());
    EXPECT_EQ(press(Qt::Key_Backtab), before);
    EXPECT_EQ(press(Qt::Key_Tab), option[2]);
    QTest::mouseClick(option[0], Qt::LeftButton, {}, QPoint(6, option[0]->height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), option[0]);
    EXPECT_TRUE(option[0]->isChecked());
    expectTabWalksInReadingOrder(&w);
}

// A file dialog's foot: the name and type boxes with their labels in two
// rows, and a button box beside them. The box hands the focus to its first
// button; left behind in the chain when its buttons took their places, it
// took Tab from the last control back to that button: from the name box Tab
// went round the buttons and the type box for ever, and the controls above
// came only by Shift+Tab. A box standing over both rows is a column read
// after what stands left of it in those rows (the name, the type, then the
// buttons); one beside the name row alone is read in that row.
TEST(TabOrder, AButtonBoxBesideTheRowsIsReadInItsPlaceAndTabLeavesIt) {
    struct Case {
        const char* what;
        int boxRows;
        QStringList order, byTab, byShiftTab;  // Tab and Shift+Tab from the name box
    };
    const Case cases[] = {
        {"beside both rows", 2, {"look", "name", "type", "save", "cancel"}, {"type", "save", "cancel", "look", "name"},
         {"look", "cancel", "save", "type", "name"}},
        {"beside the name row, made first", 1, {"look", "name", "save", "cancel", "type"}, {"save", "cancel", "type", "look", "name"},
         {"look", "type", "cancel", "save", "name"}},
    };
    taborder::install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog d;
        auto* grid = new QGridLayout(&d);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, Qt::Vertical, &d);
        box->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("save"));
        box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
        grid->addWidget(new QLabel(QStringLiteral("Look in:"), &d), 0, 0);
        grid->addWidget(named<QComboBox>(&d, "look"), 0, 1, 1, 2);
        auto* name = named<QLineEdit>(&d, "name");
        grid->addWidget(new QLabel(QStringLiteral("File name:"), &d), 1, 0);
        grid->addWidget(name, 1, 1);
        grid->addWidget(box, 1, 2, c.boxRows, 1);
        grid->addWidget(new QLabel(QStringLiteral("Files of type:"), &d), 2, 0);
        grid->addWidget(named<QComboBox>(&d, "type"), 2, 1);
        ASSERT_EQ(box->focusProxy(), box->button(QDialogButtonBox::Save));

        EXPECT_EQ(names(taborder::readingOrder(&d)), c.order);
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        const auto press = [](Qt::Key key) {
            QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            return QApplication::focusWidget()->objectName();
        };
        name->setFocus();
        QStringList byTab, byShiftTab;
        for (int i = 0; i < 5; ++i) byTab << press(Qt::Key_Tab);
        for (int i = 0; i < 5; ++i) byShiftTab << press(Qt::Key_Backtab);
        EXPECT_EQ(byTab, c.byTab);
        EXPECT_EQ(byShiftTab, c.byShiftTab);
        expectTabWalksInReadingOrder(&d);
    }
}
