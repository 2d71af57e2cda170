// What Return, Enter and Space press in the options dialog, on every page,
// and in the windows it opens: the button that has the focus, as a click on
// it does, never the dialog's default. With the focus on Cancel ("Close
// without saving"), Return saved the options and rebuilt the tiles.
#include "options_fixture.h"

#include "options/frm_options_drives.h"
#include "options/frm_previews.h"
#include "platform/text_editor.h"
#include "support/toggle_ways.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTabBar>

namespace {
class ButtonKeys : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        platform::setProgramStarter([this](const QString& program, const QStringList&) {
            calls << QStringLiteral("started ") + program;
            return true;
        });
        // Saved once: a save stores the hidden self-service switches as 0,
        // so that the first save alone would change what the next dialog
        // shows.
        openDialog()->cmdSave->click();
        calls.clear();
    }
    // The hooks called (a save, the views built again), the programs
    // started and the boxes asked since the last look.
    std::function<QStringList()> done() {
        return [this, asked = boxesAsked(env.presenter)] {
            QStringList seen = asked() + calls;
            calls.clear();
            return seen;
        };
    }
};
}  // namespace

TEST_F(ButtonKeys, EveryButtonOfEveryPageIsPressedByItsKeysAsByAClick) {
    for (int page = 1; page <= 7; ++page) {
        SCOPED_TRACE(page);
        const auto build = [this, page] {
            std::unique_ptr<frmOptions> dialog = openDialog();
            dialog->tbsTabs->setCurrentIndex(page - 1);
            dialog->chkEnablePause->setChecked(true);  // a change to save
            QApplication::processEvents();
            return std::unique_ptr<QWidget>(dialog.release());
        };
        const QStringList faults = keysThatDifferFromAClick({build, done()});
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
}

TEST_F(ButtonKeys, EveryButtonOfTheDrivesAndPreviewWindowsIsPressedByItsKeysAsByAClick) {
    const auto shown = [](QWidget* w) {
        w->show();
        QApplication::processEvents();
        return std::unique_ptr<QWidget>(w);
    };
    expectKeysPressAsAClick({{"drives", [&] { return shown(new frmOptionsWksnLockDriveSelect); }},
                             {"text preview", [&] { return shown(new frmTextPrevew); }},
                             {"picture preview", [&] { return shown(new frmImgPrevew); }}},
                            done());
}
