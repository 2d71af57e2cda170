// What a screen reader meets on the main window: on every page (the single
// workstation's panel included) every control that takes input has a name,
// and no two controls of a page share one.
#include "shell_fixture.h"

#include "console/command_availability.h"
#include "core/settings.h"
#include "core/user.h"
#include "shell/frm_about.h"
#include "shell/shell.h"
#include "support/reader_names.h"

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
    w->subLocalizeInterface();
    for (int page = 1; page <= 6; ++page) {
        SCOPED_TRACE(page);
        for (int other = 1; other <= 6; ++other) w->fraFunctions[other]->setVisible(other == page);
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
    }
}

TEST(ReaderNames, EveryControlOfTheAboutBoxIsNamedOnce) {
    ShellEnv env;
    frmAbout about;
    about.show();
    expectEveryControlNamedOnce(&about);
}
