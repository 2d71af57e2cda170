// The main window's URL pop-up over the history window: a right click on a
// visited page opens it, and it acts on that page while the window is open.
#include "shell_fixture.h"

#include "core/records.h"
#include "database/db_main.h"
#include "dialogs/dialog_openers.h"
#include "dialogs/dialogs_install.h"
#include "dialogs/frm_card_history.h"
#include "journals/flex_grid.h"
#include "journals/journal_hooks.h"
#include "server/recharge_selection.h"
#include "support/db_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

TEST(HistoryPopup, RightClickOnAVisitedPageOpensTheMainWindowsMenuOnThatPage) {
    ShellEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    frmMain* w = env.load();
    dialogs::install();
    const char* urls[] = {"https://first.invalid/", "https://second.invalid/"};
    for (int i = 0; i < 2; ++i)
        dbMain.run(QStringLiteral("INSERT INTO urls (date_stamp, workstation_name, card_id, title, url, session_id) "
                                  "VALUES (?, 'PC-01', 500001, 'page', ?, 1)"),
                   46000.0 + i, QString::fromLatin1(urls[i]));
    auto card = std::make_shared<clsCard>();
    card->ID = 500001;
    card->DateCreation = 45000;
    objSelectedCard = card;
    {
        frmCardHistory d(w);
        d.subSetHistoryType(1);
        d.show();
        QElapsedTimer t;
        t.start();
        while (!d.activated() && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        d.tbsTabs->setCurrentIndex(2);

        // The pointer on the second page (the grid shows the last row on top).
        d.fxgURLs->setTopRow(1);
        const QPoint onRow2(5, d.fxgURLs->rowViewportPosition(1) + 2);
        QTest::mousePress(d.fxgURLs->viewport(), Qt::RightButton, {}, onRow2);
        EXPECT_EQ(lngSelHistoryURLRow, 2);
        EXPECT_TRUE(w->mnuSessionURLDropDown->isVisible());
        EXPECT_FALSE(w->mnuSessionCardNumCopy->isEnabled());
        w->mnuSessionURLDropDown->hide();
        w->mnuSessionURLCopy->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(urls[1]));

        // A left press highlights the page and opens nothing.
        QTest::mouseClick(d.fxgURLs->viewport(), Qt::LeftButton, {}, QPoint(5, d.fxgURLs->rowViewportPosition(0) + 2));
        EXPECT_EQ(lngSelHistoryURLRow, 1);
        EXPECT_FALSE(w->mnuSessionURLDropDown->isVisible());
        w->mnuSessionURLCopy->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(urls[0]));
    }
    // Closed: the card number item is the journal's again.
    w->mnuSessionURLDropDown->popup(QPoint(0, 0));
    EXPECT_TRUE(w->mnuSessionCardNumCopy->isEnabled());
    w->mnuSessionURLDropDown->hide();
    dialogs::resetOpeners();
    resetJournalHooks();
    lngSelHistoryURLRow = 0;
}
