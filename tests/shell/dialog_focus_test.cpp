// Every dialog the main window opens from a button or a menu item gives the
// keyboard focus back, once it closes, to the control that opened it: the
// button, or for a menu item the control the operator was on; the card and
// member commands end on their list, as designed. After the journals' save
// dialog the focus stayed on the journal's inner tab strip: the export
// keeps its button off until the file is written; with the print beside it
// switched off too, the focus came back to the print.
#include "shell_fixture.h"

#include "catalogue/catalogue.h"
#include "core/clock.h"
#include "core/dialog_focus.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "dialogs/dialogs_install.h"
#include "shell/keyed_tab_strip.h"
#include "shell/shell.h"
#include "support/db_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <utility>
#include <gtest/gtest.h>

namespace {
// Closes each modal window as its Escape does once it shows, and tells which
// showed.
struct Closer {
    QStringList shown;
    QList<QWidget*> seen;
    QTimer timer;
    Closer() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            if (!seen.contains(modal)) {
                seen << modal;
                shown << QString::fromLatin1(modal->metaObject()->className());
            }
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        timer.start();
    }
};

QString named(const QWidget* w) { return w ? w->objectName() : QStringLiteral("nothing"); }

// The main window shown and active, the journals set up for an operator
// with the journal right; nullptr when the window did not become active.
frmMain* journalsShown(ShellEnv& env) {
    dialogfocus::install();
    frmMain* w = env.load();
    objCurrentUser.login = QStringLiteral("op1");
    objCurrentUser.AccessJournals = true;
    modFunctions::subInitViews();
    w->resize(1024, 700);
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w) ? w : nullptr;
}
}  // namespace

TEST(DialogFocus, EveryDialogOfTheMainWindowGivesTheFocusBackToTheControlThatOpenedIt) {
    ShellEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    dbMain.run(QStringLiteral("INSERT INTO cards (ID, time_credit, active, date_expiry, date_creation) VALUES (100001, 0.1, -1, 50000, 45000)"));
    dbMain.run(QStringLiteral("INSERT INTO clients (login, passwd, time_credit, active, date_expiry, date_creation) "
                              "VALUES ('ann', 'pw', 0.1, -1, 50000, 45000)"));
    dbMain.run(QStringLiteral("INSERT INTO journ_income (date_stamp, Type, income, Label, paid, Time, card_id, session_id, login, "
                              "client_login, unlimited_play) VALUES (?, 2, 25, 'tariff', -1, 0.04, 100001, 0, 'op1', '', 0)"),
               appclock::nowDay());
    // The windows the menus open, as the program opens them.
    const shell::Calls stubbed = shell::calls();
    shell::resetCalls();
    const shell::Calls real = shell::calls();
    shell::calls() = stubbed;
    for (auto member : {&shell::Calls::showOptions, &shell::Calls::showUserAdmin, &shell::Calls::showPasswdChange,
                        &shell::Calls::showPasswdChangeUser, &shell::Calls::showDBMaintenance})
        shell::calls().*member = real.*member;
    dialogs::install();
    dialogfocus::install();

    frmMain* w = env.load();
    objCurrentUser.login = QStringLiteral("op1");
    objCurrentUser.AccessCards = objCurrentUser.AccessClients = objCurrentUser.AccessJournals = true;
    objCurrentUser.AccessCardCreation = objCurrentUser.AccessMassCardCreation = objCurrentUser.AccessClientCreation = true;
    intActivateCards = intActivateClients = 1;
    modFunctions::subInitViews();
    modFunctions::subFillCards(false);
    modFunctions::subFillClients(false);
    w->resize(1024, 700);
    w->show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // The journals run, so that their exports are offered; with a printer
    // set up, the print beside each is on as well (the export switches both
    // off while it works).
    strDefaultPrinterName = QStringLiteral("PDF");
    w->tbsFunctions->selectKey(QStringLiteral("k6"));
    w->cmdIncomeFilter->click();
    w->tbsFunctions->selectKey(QStringLiteral("k5"));
    w->cmdSessionFilter->click();
    ASSERT_TRUE(w->cmdIncomePrint->isEnabled() && w->cmdSessionPrint->isEnabled());
    // The card and the member chosen, as a click on their rows does.
    for (const auto& [page, grid] : {std::pair{"k2", w->fxgCards}, std::pair{"k3", w->fxgClients}}) {
        w->tbsFunctions->selectKey(QString::fromLatin1(page));
        QCoreApplication::processEvents();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(10, grid->rowViewportPosition(0) + 4));
    }
    QCoreApplication::processEvents();

    struct Case {
        const char* dialog;            // the window it opens
        const char* page;
        QWidget* start;                // the control the operator is on
        std::function<void()> open;    // what he does there
        QWidget* expected;             // where the focus is once the dialog has closed
    };
    const auto press = [](QPushButton* b) { return [b] { QTest::keyClick(b, Qt::Key_Space); }; };
    const auto choose = [](QAction* a) { return [a] { a->trigger(); }; };
    const Case cases[] = {
        {"QFileDialog", "k6", w->cmdIncomeExport, press(w->cmdIncomeExport), w->cmdIncomeExport},
        {"QFileDialog", "k5", w->cmdSessionExport, press(w->cmdSessionExport), w->cmdSessionExport},
        {"frmRecharge", "k2", w->cmdCrdButtons[1], press(w->cmdCrdButtons[1]), w->fxgCards},
        {"frmCardHistory", "k2", w->cmdCrdButtons[5], press(w->cmdCrdButtons[5]), w->fxgCards},
        {"frmCardMassAdd", "k2", w->fxgCards, choose(w->mnuCrd[10]), w->fxgCards},
        {"frmClientConfig", "k3", w->cmdCliButtons[0], press(w->cmdCliButtons[0]), w->fxgClients},
        {"frmCardHistory", "k3", w->cmdCliButtons[5], press(w->cmdCliButtons[5]), w->fxgClients},
        {"frmWksnBoot", "k1", w->tbsFunctions, choose(w->mnuWksnBoot), w->tbsFunctions},
        {"frmWksnShutdown", "k1", w->tbsFunctions, choose(w->mnuWksnShutdown), w->tbsFunctions},
        {"frmOptions", "k5", w->cmdSessionFilter, choose(w->mnuOptions), w->cmdSessionFilter},
        {"frmUserAdmin", "k6", w->cmdIncomeFilter, choose(w->mnuUserAdmin), w->cmdIncomeFilter},
        {"frmPasswdChange", "k2", w->txtCrdFindNum, choose(w->mnuChangePasswd), w->txtCrdFindNum},
        {"frmPasswdChangeUser", "k3", w->txtCliFind, choose(w->mnuChangePasswdUser), w->txtCliFind},
        {"frmDBMaintenance", "k1", w->tbsFunctions, choose(w->mnuDBMaintenance), w->tbsFunctions},
        {"frmAbout", "k2", w->fxgCards, choose(w->mnuAbout), w->fxgCards},
    };
    // A journal's run keeps its button off while it runs: the session
    // journal's shows its progress window meanwhile (no dialog), the income
    // journal's nothing.
    for (const auto& [page, run] : {std::pair{"k6", w->cmdIncomeFilter}, std::pair{"k5", w->cmdSessionFilter}}) {
        SCOPED_TRACE("the run of " + named(run).toStdString());
        w->tbsFunctions->selectKey(QString::fromLatin1(page));
        QApplication::setActiveWindow(w);
        QCoreApplication::processEvents();
        run->setFocus();
        QTest::keyClick(run, Qt::Key_Space);
        QCoreApplication::processEvents();
        QApplication::setActiveWindow(w);
        QCoreApplication::processEvents();
        EXPECT_EQ(named(QApplication::focusWidget()), named(run));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " from " + named(c.start).toStdString());
        w->tbsFunctions->selectKey(QString::fromLatin1(c.page));
        QApplication::setActiveWindow(w);
        QCoreApplication::processEvents();
        ASSERT_TRUE(c.start->isEnabled() && c.start->isVisible());
        c.start->setFocus();
        ASSERT_EQ(named(QApplication::focusWidget()), named(c.start));
        Closer closer;
        c.open();
        QCoreApplication::processEvents();
        closer.timer.stop();
        EXPECT_EQ(closer.shown, QStringList{QString::fromLatin1(c.dialog)});
        // The window active again, as the desktop makes it.
        QApplication::setActiveWindow(w);
        QCoreApplication::processEvents();
        EXPECT_EQ(named(QApplication::focusWidget()), named(c.expected));
    }
}

// While a journal runs or exports, its command switches its own button off
// (and the print, the export and the options beside it): Qt passed the focus
// on from control to control as each went off, and the reader was told the
// inner tab strip, or the operator box, before the focus came back to the
// button. The focus goes nowhere else meanwhile: a reader hears the
// journal's save dialog, where there is one, and the button again.
TEST(DialogFocus, AJournalsRunOrExportToldAReaderNoOtherControlOfTheWindow) {
    ShellEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    dbMain.run(QStringLiteral("INSERT INTO journ_income (date_stamp, Type, income, Label, paid, Time, card_id, session_id, login, "
                              "client_login, unlimited_play) VALUES (?, 2, 25, 'tariff', -1, 0.04, 100001, 0, 'op1', '', 0)"),
               appclock::nowDay());
    frmMain* w = journalsShown(env);
    ASSERT_TRUE(w);
    strDefaultPrinterName = QStringLiteral("PDF");
    const struct {
        const char* page;
        QPushButton* button;
    } commands[] = {{"k6", w->cmdIncomeFilter}, {"k5", w->cmdSessionFilter}, {"k6", w->cmdIncomeExport},
                    {"k5", w->cmdSessionExport}};
    for (const auto& c : commands) {
        SCOPED_TRACE(named(c.button).toStdString());
        w->tbsFunctions->selectKey(QString::fromLatin1(c.page));
        QApplication::setActiveWindow(w);
        QCoreApplication::processEvents();
        ASSERT_TRUE(c.button->isEnabled());
        c.button->setFocus();
        QStringList told;
        const QMetaObject::Connection watching =
            QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
                if (now && now->window() == w) told << named(now);
            });
        Closer closer;
        QTest::keyClick(c.button, Qt::Key_Space);
        QCoreApplication::processEvents();
        closer.timer.stop();
        QApplication::setActiveWindow(w);
        QCoreApplication::processEvents();
        QObject::disconnect(watching);
        told.removeAll(named(c.button));
        EXPECT_EQ(told, QStringList());
        EXPECT_EQ(named(QApplication::focusWidget()), named(c.button));
    }
}


// A control still off when the event loop next waits (its command left it
// so) passes the focus on as Qt would have at once; Tab passes it on at
// once, as ever.
TEST(DialogFocus, AControlLeftOffPassesTheFocusOnOnceTheLoopWaits) {
    ShellEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    frmMain* w = journalsShown(env);
    ASSERT_TRUE(w);
    w->tbsFunctions->selectKey(QStringLiteral("k5"));
    QCoreApplication::processEvents();
    for (const bool byTab : {false, true}) {
        SCOPED_TRACE(byTab ? "Tab" : "the loop waits");
        QPushButton* run = w->cmdSessionFilter;
        run->setEnabled(true);
        run->setFocus();
        ASSERT_TRUE(run->hasFocus());
        run->setEnabled(false);
        EXPECT_EQ(QApplication::focusWidget(), run) << "passed on at once";
        if (byTab) {
            QTest::keyClick(run, Qt::Key_Tab);
        } else {
            QEventLoop wait;
            QTimer::singleShot(30, &wait, &QEventLoop::quit);
            wait.exec();
        }
        QWidget* now = QApplication::focusWidget();
        EXPECT_TRUE(now && now != run && now->isEnabled() && now->window() == w) << named(now).toStdString();
    }
}
