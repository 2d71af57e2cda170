// What a screen reader meets in the options dialog: on every page, the lock
// and the buttons included, every control that takes input has a name and no
// two controls share one; and what the keyboard meets: Tab reaches every
// control once a round, in reading order (the page before the lock and the
// buttons), leaving the grids of the tariffs and the goods. The dialogs it
// opens likewise.
#include "options_fixture.h"

#include "options/frm_options_drives.h"
#include "options/frm_previews.h"
#include "support/reader_names.h"
#include "support/tab_walk.h"
#include "support/toggle_ways.h"

#include <QApplication>
#include <QFrame>
#include <QTabBar>

TEST_F(OptionsTest, EveryControlOfEveryPageIsNamedOnce) {
    auto dialog = openDialog();
    for (int page = 1; page <= 7; ++page) {
        SCOPED_TRACE(page);
        dialog->tbsTabs->setCurrentIndex(page - 1);
        QApplication::processEvents();
        ASSERT_FALSE(dialog->fraOptions[page]->isHidden());
        expectEveryControlNamedOnce(dialog.get());
        expectTabWalksInReadingOrder(dialog.get());
    }
}

TEST_F(OptionsTest, EveryControlOfTheDrivesAndPreviewWindowsIsNamedOnce) {
    frmOptionsWksnLockDriveSelect drives;
    frmTextPrevew text;
    frmImgPrevew picture;
    for (QWidget* w : std::initializer_list<QWidget*>{&drives, &text, &picture}) {
        w->show();
        QApplication::processEvents();
        expectEveryControlNamedOnce(w);
        expectTabWalksInReadingOrder(w);
    }
}

// Whatever a click ticks or chooses on a page of the options, Space and a
// screen reader's Toggle do, with the same effects (the controls a choice
// enables, the values it shows, the boxes it asks).
TEST_F(OptionsTest, EveryCheckBoxAndOptionOfEveryPageReactsToTheKeysAndAReaderAsToAClick) {
    for (int page = 1; page <= 7; ++page) {
        SCOPED_TRACE(page);
        const QStringList faults = waysThatDifferFromAClick({[this, page] {
                                                                 std::unique_ptr<frmOptions> dialog = openDialog();
                                                                 dialog->tbsTabs->setCurrentIndex(page - 1);
                                                                 QApplication::processEvents();
                                                                 return std::unique_ptr<QWidget>(dialog.release());
                                                             },
                                                             boxesAsked(env.presenter)});
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
}
