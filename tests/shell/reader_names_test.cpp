// What a screen reader meets on the main window: on every page (the single
// workstation's panel included) every control that takes input has a name,
// and no two controls of a page share one; and what the keyboard meets: Tab
// reaches every control once a round, in reading order, leaving the lists
// and journals.
#include "shell_fixture.h"

#include "console/command_availability.h"
#include "console/console.h"
#include "console/console_support.h"
#include "core/settings.h"
#include "core/user.h"
#include "shell/frm_about.h"
#include "shell/shell.h"
#include "support/reader_names.h"
#include "support/tab_walk.h"
#include "shell/keyed_tab_strip.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(ReaderNames, EveryControlOfEveryPageOfTheMainWindowIsNamedOnce) {
    ShellEnv env;
    frmMain* w = env.load();
    objCurrentUser.AccessCards = objCurrentUser.AccessClients = true;
    intActivateCards = intActivateClients = 1;
    lngWorkstationCount = 2;
    modFunctions::subInitViews();
    // Named as the load names them: the workstation's panel and the group
    // console's, which take one place in turn, both shown as designed, the
    // panel with the commands of an available workstation (the others
    // hidden where they stood, right of the check box the row now ends with).
    w->fraWksnControls->show();
    w->fraWksnConsoleControls->show();
    for (int i = 0; i <= 15; ++i) w->cmdWksnButtons[i]->setVisible(i == 0 || i == 2 || i == 3 || i == 14);
    console::packToolButtons(*w);
    w->subLocalizeInterface();
    w->fraWksnConsoleControls->hide();
    for (int page = 1; page <= 6; ++page) {
        SCOPED_TRACE(page);
        // Chosen by its tab, as the operator does: the tab list is read with
        // the page's controls.
        w->tbsFunctions->selectKey(QStringLiteral("k%1").arg(page));
        if (page == 1) {
            // A workstation selected, its card session's commands all shown.
            w->fraWksnControls->show();
            for (QPushButton* b : w->cmdWksnButtons) b->show();
            w->cmdWksnButtons[8]->hide();  // the two resumes share one place, one shows at a time
            w->cmdWksnButtons[10]->setProperty("picture", 1);
            console::nameAccountDisableButton(*w);
        }
        QApplication::processEvents();
        expectEveryControlNamedOnce(w);
        expectTabWalksInReadingOrder(w);
    }
    // The group console chosen: Tab walks the tile list, then its commands.
    w->tbsFunctions->selectKey(QStringLiteral("k1"));
    console::WorkstationConsole::instance()->fraWksnConsole_Click();
    QApplication::processEvents();
    ASSERT_TRUE(w->fraWksnConsoleControls->isVisible());
    expectEveryControlNamedOnce(w);
    expectTabWalksInReadingOrder(w);
}

// The session journal shows one result at a time beside the check boxes
// that ask for each: with every result shown, the check box asking for it
// and the grid showing it are told apart.
TEST(ReaderNames, EachResultOfTheSessionJournalIsToldApartFromItsCheckBox) {
    ShellEnv env;
    frmMain* w = env.load();
    lngWorkstationCount = 2;
    for (int other = 1; other <= 6; ++other) w->fraFunctions[other]->setVisible(other == 5);
    for (int tab = 0; tab < w->tbsSessionResultType->count(); ++tab) {
        SCOPED_TRACE(tab + 1);
        w->tbsSessionResultType->setCurrentIndex(tab);
        QApplication::processEvents();
        expectEveryControlNamedOnce(w);
    }
}

// The credits are drawn: a reader once heard only "OK". Every line of them
// (the version, the contacts) is read as a text of the box.
TEST(ReaderNames, EveryControlOfTheAboutBoxIsNamedOnceAndItsCreditsAreRead) {
    ShellEnv env;
    frmAbout about;
    about.show();
    expectEveryControlNamedOnce(&about);
    const QString read = readerTexts(&about).join(u'\n');
    for (const QString& line : frmAbout::creditsText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        EXPECT_TRUE(read.contains(line)) << line.toStdString() << " is not read in: " << read.toStdString();
    expectTabWalksInReadingOrder(&about);
}
