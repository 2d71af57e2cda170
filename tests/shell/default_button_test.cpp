// Enter on the cards page: the pending card's sale answers Enter only where
// the operator works on pending cards (their number box and list); once the
// focus has left them, Enter runs the card find as it did before. On a
// focused button of any page, Return, Enter and Space press that button.
#include "shell_fixture.h"

#include "catalogue/catalogue.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/tab_order.h"
#include "core/user.h"
#include "database/db_main.h"
#include "shell/keyed_tab_strip.h"
#include "shell/shell.h"
#include "support/db_fixture.h"
#include "support/tab_walk.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
struct DefaultButton : ::testing::Test {
    ShellEnv env;
    TestDatabase db{env};
    frmMain* w = nullptr;
    void SetUp() override {
        ASSERT_TRUE(db.open());
        for (int id : {111111, 222222})
            dbMain.run(QStringLiteral("INSERT INTO cards_pending (ID, time_credit, price) VALUES (?, 0.1, 20)"), id);
        dbMain.run(QStringLiteral("INSERT INTO cards (ID, time_credit, active, date_expiry, date_creation) "
                                  "VALUES (100001, 0.1, -1, 50000, 45000)"));
        w = env.load();
        objCurrentUser.AccessCards = objCurrentUser.AccessClients = true;
        intActivateCards = 1;
        modFunctions::subInitViews();
        modFunctions::subFillCards(false);
        modFunctions::subFillCardsPending();
        w->resize(1024, 700);
        w->show();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        w->tbsFunctions->selectKey(QStringLiteral("k2"));
        QCoreApplication::processEvents();
    }
    // Clicks row `row` of the pending list as the mouse does.
    void clickPending(int row) {
        QTableView* g = w->fxgCrdPending;
        const QRect cell = g->visualRect(g->model()->index(row - 1, 0));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    }
    int pendingLeft() const {
        return dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM cards_pending")).toInt();
    }
};
}  // namespace

// A pending card chosen in its list, then the comment of the chosen card
// typed and Enter pressed: the operator asked for no sale, yet the sale's
// confirmation came up, and a second Enter (its OK) sold the card.
TEST_F(DefaultButton, EnterOutsideThePendingCardsNeverOffersTheirSale) {
    ASSERT_TRUE(w->fxgCrdPending->isVisible());
    struct Place {
        const char* name;
        QWidget* control;
    };
    const Place places[] = {{"comment box", w->txtCrdComment}, {"type box", w->cmbCrdType}};
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        env.presenter.boxes.clear();
        clickPending(1);
        ASSERT_GT(lngSelPendingCardRow, 0);
        place.control->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(place.control->hasFocus());
        QTest::keyClick(place.control, Qt::Key_Return);
        EXPECT_FALSE(env.presenter.numbers().contains(88)) << "the sale's confirmation came up";
        EXPECT_EQ(pendingLeft(), 2);
    }
    // Back in the list by the keyboard, Enter there offers the chosen card's
    // sale again, as a double click does (answered Cancel here).
    env.presenter.boxes.clear();
    env.presenter.answer(modMessageManager::kCancel);
    taborder::install();  // as the program does: Tab never moves within a table
    ASSERT_TRUE(tabTo(w, w->fxgCrdPending));
    QTest::keyClick(w->fxgCrdPending, Qt::Key_Return);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{88});
    EXPECT_EQ(pendingLeft(), 2);
}

// Return on a focused button of a page pressed nothing (only the page's
// default button took it): each key on each button shown and enabled, of
// every page, presses that button once and no other, the page's default
// (the find) included.
TEST_F(DefaultButton, ReturnEnterAndSpaceOnAFocusedButtonPressThatButtonAlone) {
    const std::pair<const char*, std::pair<Qt::Key, Qt::KeyboardModifiers>> keys[] = {
        {"Return", {Qt::Key_Return, {}}}, {"Enter", {Qt::Key_Enter, Qt::KeypadModifier}}, {"Space", {Qt::Key_Space, {}}}};
    // A window a command opens (the exports' file dialog) is closed as its
    // Cancel does.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
    });
    closer.start(10);
    int tried = 0;
    for (int page = 1; page <= 6; ++page) {
        w->tbsFunctions->selectKey(QStringLiteral("k%1").arg(page));
        QCoreApplication::processEvents();
        for (QPushButton* button : w->findChildren<QPushButton*>()) {
            // A button with a menu opens it on these keys (menus_by_keyboard_test).
            if (!button->isVisible() || !button->isEnabled() || !(button->focusPolicy() & Qt::TabFocus) ||
                button->inherits("MenuButton"))
                continue;
            for (const auto& [name, key] : keys) {
                SCOPED_TRACE(QStringLiteral("page %1, %2 on %3").arg(page).arg(QLatin1String(name), button->objectName()).toStdString());
                if (!button->isVisible() || !button->isEnabled()) continue;
                QList<std::pair<QPushButton*, std::shared_ptr<QSignalSpy>>> spies;
                for (QPushButton* b : w->findChildren<QPushButton*>())
                    spies.push_back({b, std::make_shared<QSignalSpy>(b, &QPushButton::clicked)});
                button->setFocus(Qt::TabFocusReason);
                QTest::keyClick(button, key.first, key.second);
                QStringList pressed;
                for (const auto& [b, spy] : spies)
                    for (qsizetype i = 0; i < spy->count(); ++i) pressed << b->objectName();
                EXPECT_EQ(pressed, QStringList{button->objectName()});
                ++tried;
                w->tbsFunctions->selectKey(QStringLiteral("k%1").arg(page));  // a command may have gone elsewhere
                QCoreApplication::processEvents();
            }
        }
    }
    EXPECT_GT(tried, 0);
}

// Enter on the number pad is Enter: in the find boxes of the cards and the
// members it runs the find as Return does (it ran nothing: the page took only
// an Enter with no modifier, and the pad's Enter carries the pad's). Held
// down, Return runs it once (it ran it again at each repeat).
TEST_F(DefaultButton, TheNumberPadsEnterAndAHeldReturnPressThePagesDefaultOnce) {
    const auto press = [](QWidget* box, Qt::Key key, Qt::KeyboardModifiers modifiers, int repeats) {
        QTest::keyPress(box, key, modifiers);
        for (int i = 0; i < repeats; ++i) {
            QKeyEvent again(QEvent::KeyPress, key, modifiers, QString(u'\r'), true);
            QApplication::sendEvent(box, &again);
        }
        QTest::keyRelease(box, key, modifiers);
    };
    struct Way {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int repeats;
    };
    const Way ways[] = {{"Return", Qt::Key_Return, {}, 0},
                        {"the pad's Enter", Qt::Key_Enter, Qt::KeypadModifier, 0},
                        {"Return held", Qt::Key_Return, {}, 3}};
    const std::pair<const char*, QLineEdit*> boxes[] = {{"k2", w->txtCrdFindNum}, {"k3", w->txtCliFind}};
    for (const auto& [page, box] : boxes) {
        for (const Way& way : ways) {
            SCOPED_TRACE(QStringLiteral("%1 in %2").arg(QLatin1String(way.name), box->objectName()).toStdString());
            w->tbsFunctions->selectKey(QString::fromLatin1(page));
            QCoreApplication::processEvents();
            box->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            ASSERT_TRUE(box->hasFocus());
            QList<std::pair<QPushButton*, std::shared_ptr<QSignalSpy>>> spies;
            for (QPushButton* b : w->findChildren<QPushButton*>())
                spies.push_back({b, std::make_shared<QSignalSpy>(b, &QPushButton::clicked)});
            press(box, way.key, way.modifiers, way.repeats);
            QStringList pressed;
            for (const auto& [b, spy] : spies)
                for (qsizetype i = 0; i < spy->count(); ++i) pressed << b->objectName();
            EXPECT_EQ(pressed.size(), 1) << pressed.join(u' ').toStdString();
        }
    }
}
