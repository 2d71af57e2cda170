// Return held on a real desktop (Xvfb, a window manager, the X server's own
// auto-repeat) on the close button of a card's history, opened from the
// cards page: the history closes, and the cards page's default, "ค้นหา",
// is pressed no more. Its repeats came unmarked and ran the find once each,
// a box each time, which the next repeat answered.
#include "shell_fixture.h"

#include "catalogue/catalogue.h"
#include "core/dialog_focus.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "dialogs/dialogs_install.h"
#include "dialogs/frm_card_history.h"
#include "shell/keyed_tab_strip.h"
#include "shell/shell.h"
#include "support/db_fixture.h"
#include "support/real_desktop.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// The child: the main window on the cards page, card 100001 chosen, its
// history opened by the page's history button and the focus on the
// history's close button; it reports the boxes asked, how often "ค้นหา"
// was pressed and the window open.
TEST(CardsPageOnADesktop, DISABLED_HistoryCloseFocused) {
    ShellEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    dbMain.run(QStringLiteral("INSERT INTO cards (ID, time_credit, active, date_expiry, date_creation) "
                              "VALUES (100001, 0.1, -1, 50000, 45000)"));
    dialogs::install();
    dialogfocus::install();
    frmMain* w = env.load();
    objCurrentUser.AccessCards = true;
    intActivateCards = 1;
    modFunctions::subInitViews();
    modFunctions::subFillCards(false);
    w->resize(1024, 700);
    w->show();
    w->tbsFunctions->selectKey(QStringLiteral("k2"));
    ChildBoxes boxes;
    int found = 0;
    QObject::connect(w->cmdCrdFind, &QPushButton::clicked, [&] { ++found; });
    bool reported = false;
    childOnReport([&] {
        childSays(boxes.said());
        childSays(QStringLiteral("found %1").arg(found));
        const QWidget* open = QApplication::activeModalWidget();
        childSays(QStringLiteral("open ") + (open ? QLatin1String(open->metaObject()->className()) : QLatin1String("none")));
        reported = true;
        childClosesAll();
    });
    QTimer ready;
    ready.setInterval(50);
    QObject::connect(&ready, &QTimer::timeout, [&] {
        auto* history = qobject_cast<frmCardHistory*>(QApplication::activeModalWidget());
        if (!history || !history->activated() || QGuiApplication::focusWindow() != history->windowHandle()) return;
        ready.stop();
        history->cmdClose->setFocus(Qt::TabFocusReason);
        childReady();
    });
    QTimer::singleShot(0, w, [&] {
        (void)QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == w->windowHandle(); }, 20000);
        QTest::mouseClick(w->fxgCards->viewport(), Qt::LeftButton, {}, QPoint(10, w->fxgCards->rowViewportPosition(0) + 4));
        ready.start();
        w->cmdCrdButtons[5]->click();
    });
    (void)QTest::qWaitFor([&] { return reported; }, 120000);
}

TEST(HeldOnADesktop, ReturnOnTheHistorysCloseLeavesTheCardsPageUnpressed) {
    RealDesktop desktop;
    if (!desktop.failure().isEmpty()) GTEST_SKIP() << desktop.failure().toStdString();
    for (const auto& [repeats, said] :
         desktop.heldOver(QStringLiteral("CardsPageOnADesktop.DISABLED_HistoryCloseFocused"), QStringLiteral("Return"))) {
        SCOPED_TRACE(repeats);
        ASSERT_FALSE(said.isEmpty()) << desktop.failure().toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("boxes \nfound 0\nopen none\n"))) << said.toStdString();
    }
}
