// Whatever the mouse opens on the main window, the keyboard opens: each
// control one round of Tab reaches on a page is pressed as the mouse presses
// it (a button with its left button, anything else with its right one), and
// where that opens a menu, the keys open the same menu on that control
// reached by Tab: Space and Return on a button, the Menu key and Shift+F10
// elsewhere. The arrows beside "เริ่มใช้งาน" and the tiles' and lists' menus
// were the mouse's alone.
#include "shell_fixture.h"

#include "catalogue/catalogue.h"
#include "console/console.h"
#include "core/settings.h"
#include "core/user.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "dialogs/frm_card_history.h"
#include "journals/flex_grid.h"
#include "server/catalogue_lists.h"
#include "server/known_workstations.h"
#include "server/recharge_selection.h"
#include "shell/keyed_tab_strip.h"
#include "shell/shell.h"
#include "support/db_fixture.h"
#include "support/tab_walk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// Closes the menus open, the window active again as the platform leaves it.
void closePopups(QWidget* window) {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    QCoreApplication::processEvents();
    if (!window->isActiveWindow()) {
        QApplication::setActiveWindow(window);
        (void)QTest::qWaitForWindowActive(window);
    }
}

// Presses the control as the mouse would, and tells the menu that opened.
QMenu* pressByMouse(QWidget* control) {
    auto* view = qobject_cast<QAbstractItemView*>(control);
    QWidget* target = view ? view->viewport() : control;
    // A list on its first row, anything else in its middle.
    const QPoint at = view ? QPoint(5, view->visualRect(view->model()->index(0, 0)).center().y()) : control->rect().center();
    const bool button = qobject_cast<QAbstractButton*>(control);
    const Qt::MouseButton which = button ? Qt::LeftButton : Qt::RightButton;
    QTest::mousePress(target, which, {}, at);
    QMenu* menu = openMenu();
    closePopups(control->window());
    QTest::mouseRelease(target, which, {}, QPoint(-5, -5));  // off the control: no click
    closePopups(control->window());
    return menu;
}

// Walks one round of Tab in `window`; for each control the mouse opens a
// menu on, the keys open that menu on it, each after the control is reached
// again by Tab from `start`. "control: menu" for each.
QStringList menusByKeyboard(QWidget* window, QWidget* start) {
    QStringList found;
    for (QWidget* control : walkByTab(window).cycle) {
        QMenu* menu = pressByMouse(control);
        if (!menu) continue;
        SCOPED_TRACE(control->objectName().toStdString());
        found << control->objectName() + QStringLiteral(": ") + menu->objectName();
        struct Key {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        const bool button = qobject_cast<QAbstractButton*>(control);
        const QList<Key> keys = button ? QList<Key>{{Qt::Key_Space, {}}, {Qt::Key_Return, {}}}
                                       : QList<Key>{{Qt::Key_Menu, {}}, {Qt::Key_F10, Qt::ShiftModifier}};
        for (const Key& key : keys) {
            SCOPED_TRACE(QKeySequence(key.key | key.modifiers).toString().toStdString());
            start->setFocus();
            EXPECT_TRUE(tabTo(window, control));
            QTest::keyClick(control, key.key, key.modifiers);
            EXPECT_EQ(openMenu(), menu);
            closePopups(window);
        }
    }
    return found;
}
}  // namespace

TEST(MenusByKeyboard, EveryMenuTheMouseOpensOnAPageTheKeyboardOpensOnTheSameControl) {
    ShellEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    for (int id : {100001, 100002})
        dbMain.run(QStringLiteral("INSERT INTO cards (ID, time_credit, active, date_expiry, date_creation) VALUES (?, 0.1, -1, 50000, 45000)"), id);
    for (const char* login : {"ann", "bob"})
        dbMain.run(QStringLiteral("INSERT INTO clients (login, passwd, time_credit, active, date_expiry, date_creation) "
                                  "VALUES (?, 'pw', 0.1, -1, 50000, 45000)"),
                   QString::fromLatin1(login));
    frmMain* w = env.load();
    objCurrentUser.AccessCards = objCurrentUser.AccessClients = objCurrentUser.AccessJournals = true;
    intActivateCards = intActivateClients = 1;
    intCliEnableExpiry = 0;  // the modify button's arrow shows
    lngWorkstationCount = 3;
    arrMacAddresses = {QStringLiteral("020000000001"), QStringLiteral("PC-1"), QStringLiteral("45000"),
                       QStringLiteral("020000000002"), QStringLiteral("PC-2"), QStringLiteral("45000")};
    // An available workstation on place 1: the start-session arrows are on.
    auto available = std::make_shared<clsWorkstation>();
    available->Key = QStringLiteral("Key: 1");
    available->ComputerMacAddress = QStringLiteral("020000000001");
    available->WorkstationName = QStringLiteral("PC-1");
    available->State = 2;
    colWorkstations.add(available->Key, available);
    modFunctions::subInitViews();
    modFunctions::subInitWorkstations();  // the tiles of the places known
    modFunctions::subUpdateUIWorkstations();
    modFunctions::subFillCards(false);
    modFunctions::subFillClients(false);
    // The pause choices' button of the selected workstation's panel.
    console::WorkstationConsole::instance()->ucWorkstations_Click(1);
    w->cmdWksnButtons[6]->show();
    w->cmdWksnButtons[6]->setEnabled(true);
    // The session journal's visited pages, as a run leaves them.
    FlexGrid* urls = w->fxgSession[4];
    urls->setRows(3);
    for (int r = 1; r <= 2; ++r)
        for (int c = 0; c < urls->cols(); ++c) urls->setTextMatrix(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
    w->resize(1024, 700);
    w->show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));

    QStringList found;  // "control: menu" for each menu the mouse opened
    for (int page = 1; page <= 6; ++page) {
        SCOPED_TRACE(page);
        w->tbsFunctions->selectKey(QStringLiteral("k%1").arg(page));
        for (int t = 0; page == 5 && t < w->tbsSessionResultType->count() && !urls->isVisible(); ++t) {
            w->tbsSessionResultType->setCurrentIndex(t);
            w->tbsSessionResultType_Click();
        }
        QCoreApplication::processEvents();
        found << menusByKeyboard(w, w->tbsFunctions);
    }
    {
        SCOPED_TRACE("history");  // its visited pages take the journal's menu
        dbMain.run(QStringLiteral("INSERT INTO urls (date_stamp, workstation_name, card_id, title, url, session_id) "
                                  "VALUES (46000, 'PC-1', 100001, 'News', 'https://example.org/', 1)"));
        objSelectedCard = colCards.item(QStringLiteral("100001"));
        frmCardHistory history(w);
        history.subSetHistoryType(1);
        history.show();
        for (int i = 0; i < 300 && !history.activated(); ++i) QTest::qWait(5);
        history.tbsTabs->setCurrentIndex(2);
        history.tbsTabs_Click();
        QApplication::setActiveWindow(&history);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&history));
        found << menusByKeyboard(&history, history.tbsTabs);
    }
    // Every kind met: the arrows, the lists, a tile, the pause choices, the
    // visited pages.
    for (const char* expected : {"cmdCrdButtons_7: mnuCrdStartSessionDropdown", "cmdCliButtons_7: mnuCrdStartSessionDropdown",
                                 "cmdCliButtons_8: mnuCliModifyDropDown", "fxgCards: mnuCrdDropDown",
                                 "fxgClients: mnuCliDropDown", "cmdWksnButtons_6: mnuWksnPauseDropDown",
                                 "fxgSession_4: mnuSessionURLDropDown", "fxgURLs: mnuSessionURLDropDown"})
        EXPECT_TRUE(found.contains(QString::fromLatin1(expected))) << expected << "\n" << found.join(u'\n').toStdString();
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const QString& f) { return f.endsWith(QLatin1String(": mnuWksnDropDown")); }))
        << found.join(u'\n').toStdString();
}
