// Keyboard shortcuts: the page keys of the cards, members and journal pages,
// seen by the main window whichever of its controls has the focus, and the
// menu keys, which act only while their item can be chosen.
#include "shell_fixture.h"

#include "core/user.h"
#include "shell/keyed_tab_strip.h"
#include "shell/shell.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct Keys : ::testing::Test {
    ShellEnv env;
    frmMain* w = env.load();
    Keys() {
        objCurrentUser.AccessCards = objCurrentUser.AccessClients = true;
        modFunctions::subInitViews();
        w->show();
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }
    void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }
};

// Which of the actions was triggered by one key.
struct ActionSpy {
    explicit ActionSpy(const QList<QAction*>& actions) {
        for (QAction* a : actions) spies.emplace_back(std::make_unique<QSignalSpy>(a, &QAction::triggered));
    }
    int fired() const {  // index of the one that fired once, -1 none, -2 several or more than once
        int found = -1;
        for (size_t i = 0; i < spies.size(); ++i) {
            if (spies[i]->count() > 1) return -2;
            if (spies[i]->count()) found = (found == -1) ? static_cast<int>(i) : -2;
        }
        return found;
    }
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};
}  // namespace

TEST_F(Keys, CardPageKeysRunTheCardCommands) {
    w->mnuFunctions_Click(2);
    QList<QAction*> items;
    for (int i = 0; i <= 11; ++i) items << w->mnuCrd[i];
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int item;  // -1: none
    };
    const Case cases[] = {{Qt::Key_F4, Qt::NoModifier, 9},      {Qt::Key_H, Qt::ControlModifier, 5},
                          {Qt::Key_N, Qt::ControlModifier, 0},  {Qt::Key_R, Qt::ControlModifier, 1},
                          {Qt::Key_S, Qt::ControlModifier, 2},  {Qt::Key_M, Qt::ControlModifier, -1},
                          {Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, -1}, {Qt::Key_F5, Qt::NoModifier, -1}};
    for (const Case& c : cases) {
        ActionSpy spy(items);
        press(w->fxgCards, c.key, c.modifiers);
        EXPECT_EQ(spy.fired(), c.item) << c.key;
    }
    // A command the rights switched off is not reached by its key either.
    w->mnuCrd[0]->setEnabled(false);
    ActionSpy spy(items);
    press(w->fxgCards, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(spy.fired(), -1);
}

TEST_F(Keys, MemberPageKeysRunTheMemberCommands) {
    w->mnuFunctions_Click(3);
    QList<QAction*> items;
    for (int i = 0; i <= 10; ++i) items << w->mnuCli[i];
    const std::pair<int, int> cases[] = {{Qt::Key_F4, 9}, {Qt::Key_H, 5}, {Qt::Key_M, 2}, {Qt::Key_N, 0},
                                         {Qt::Key_R, 1},  {Qt::Key_S, -1}, {Qt::Key_E, -1}};
    for (const auto& [key, item] : cases) {
        ActionSpy spy(items);
        press(w->txtCliFind, key, key == Qt::Key_F4 ? Qt::NoModifier : Qt::ControlModifier);
        EXPECT_EQ(spy.fired(), item) << key;
    }
}

TEST_F(Keys, F3FocusesAnEmptySearchFieldOrRunsTheSearch) {
    w->mnuFunctions_Click(2);
    QSignalSpy search(w->cmdCrdFind, &QPushButton::clicked);
    press(w->fxgCards, Qt::Key_F3);
    EXPECT_EQ(QApplication::focusWidget(), w->txtCrdFindNum);
    EXPECT_EQ(search.count(), 0);
    QTest::keyClicks(w->txtCrdFindNum, "123456");
    press(w->txtCrdFindNum, Qt::Key_F3);  // the window sees keys of its fields too
    EXPECT_EQ(search.count(), 1);
    press(w->txtCrdFindNum, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), w->txtCrdFindNum);

    w->mnuFunctions_Click(3);
    QSignalSpy memberSearch(w->cmdCliFind, &QPushButton::clicked);
    press(w->fxgClients, Qt::Key_F3);
    EXPECT_EQ(QApplication::focusWidget(), w->txtCliFind);
    EXPECT_EQ(memberSearch.count(), 0);
}

TEST_F(Keys, CtrlPPrintsAJournalOnlyWhileItsPrintButtonIsEnabled) {
    for (int page : {5, 6}) {
        w->mnuFunctions_Click(page);
        QPushButton* print = page == 5 ? w->cmdSessionPrint : w->cmdIncomePrint;
        QSignalSpy printed(print, &QPushButton::clicked);
        print->setEnabled(false);
        press(w->fraFunctions[page], Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(printed.count(), 0) << page;
        print->setEnabled(true);
        press(w->fraFunctions[page], Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(printed.count(), 1) << page;
    }
}

TEST_F(Keys, PageKeysDoNothingOnTheWorkstationAndGoodsPages) {
    QList<QAction*> items;
    for (int i = 0; i <= 11; ++i) items << w->mnuCrd[i];
    for (int i = 0; i <= 10; ++i) items << w->mnuCli[i];
    for (int page : {1, 4}) {
        w->mnuFunctions_Click(page);
        ActionSpy spy(items);
        press(w->fraFunctions[page], Qt::Key_F4);
        press(w->fraFunctions[page], Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(spy.fired(), -1) << page;
    }
}

TEST_F(Keys, MenuKeysSwitchPagesAndActOnlyWhileTheirItemCanBeChosen) {
    press(w->fxgCards, Qt::Key_F7);
    EXPECT_EQ(w->tbsFunctions->selectedKey(), "k3");
    press(w->txtCliFind, Qt::Key_F8);
    EXPECT_EQ(w->tbsFunctions->selectedKey(), "k4");

    // No cards tab for this operator: its item is hidden and F6 does nothing.
    objCurrentUser.AccessCards = false;
    modFunctions::subInitViews();
    press(w->fraFunctions[1], Qt::Key_F6);
    EXPECT_EQ(w->tbsFunctions->selectedKey(), "k1");
    EXPECT_TRUE(env.presenter.boxes.isEmpty());

    // The workstation menu's keys act only while that page is shown.
    QSignalSpy next(w->mnuWksnShowNext, &QAction::triggered);
    press(w->fraFunctions[1], Qt::Key_F2);
    EXPECT_EQ(next.count(), 1);
    w->mnuFunctions_Click(4);
    press(w->fraFunctions[4], Qt::Key_F2);
    EXPECT_EQ(next.count(), 1);
}

TEST_F(Keys, EachKeyIsSeenOnceWhateverTheKeyBeforeItReached) {
    w->mnuFunctions_Click(2);
    QList<QAction*> items{w->mnuCrd[9]};
    // A key for the page after one for a field on it: both are seen.
    press(w->txtCrdPending, Qt::Key_A);
    ActionSpy refresh(items);
    press(w->fraFunctions[2], Qt::Key_F4);
    EXPECT_EQ(refresh.fired(), 0);

    // A key after the control the one before it reached was removed.
    auto* gone = new QLineEdit(w->fraFunctions[2]);
    press(gone, Qt::Key_A);
    delete gone;
    ActionSpy again(items);
    press(w->fraFunctions[2], Qt::Key_F4);
    EXPECT_EQ(again.fired(), 0);
}
