// What Return, Enter and Space press in the first-run wizard, step by step,
// and on the options' tariffs and goods pages with their editors: the button
// that has the focus, as a click on it does, never the window's default.
// With the focus on Cancel, Return on the wizard's first step went on to the
// next one.
#include "setup_fixture.h"

#include "core/user.h"
#include "database/db_main.h"
#include "setup/frm_setup_wizard.h"
#include "support/toggle_ways.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>

namespace {
class ButtonKeys : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        objCurrentUser = clsUser{};
        objCurrentUser.login = QStringLiteral("admin");
        // Saved once: a save stores the hidden self-service switches as 0,
        // so that the first save alone would change what the next dialog
        // shows.
        openOptions()->cmdSave->click();
        calls.clear();
    }
    void TearDown() override {
        objCurrentUser = clsUser{};
        SetupTest::TearDown();
    }
    // Each trial starts from the same tariff and article.
    static void takeBack() {
        dbMain.run(QStringLiteral("DELETE FROM recharges"));
        dbMain.run(QStringLiteral("DELETE FROM services"));
        tariff(QStringLiteral("Hour"), 60, 20);
        article(QStringLiteral("Cola"), 15);
    }
    // The tariffs and articles there are, the hooks called and the boxes
    // asked since the last look.
    std::function<QStringList()> done() {
        return [this, asked = boxesAsked(env.presenter)] {
            QStringList seen = asked() + calls;
            calls.clear();
            for (const char* table : {"recharges", "services"})
                seen << QStringLiteral("%1: %2 rows").arg(QLatin1String(table)).arg(
                            dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt());
            return seen;
        };
    }
};
}  // namespace

TEST_F(ButtonKeys, EveryButtonOfEveryWizardStepIsPressedByItsKeysAsByAClick) {
    for (int step = 0; step <= 5; ++step) {
        SCOPED_TRACE(step);
        const auto build = [step] {
            takeBack();
            return std::unique_ptr<QWidget>(wizardAt(step).release());
        };
        const QStringList faults = keysThatDifferFromAClick({build, done()});
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
}

TEST_F(ButtonKeys, EveryButtonOfTheTariffsAndGoodsPagesIsPressedByItsKeysAsByAClick) {
    struct View {
        const char* what;
        int page;
        QTableWidget* frmOptions::*grid;
        QPushButton* frmOptions::*first;  // pressed before, or nullptr
    };
    const View views[] = {{"tariffs, one chosen", 5, &frmOptions::fxgRecharges, nullptr},
                          {"goods, one chosen", 6, &frmOptions::fxgServices, nullptr},
                          {"goods, a new article entered", 6, nullptr, &frmOptions::cmdServiceNew}};
    for (const View& v : views) {
        SCOPED_TRACE(v.what);
        const auto build = [this, &v] {
            takeBack();
            std::unique_ptr<frmOptions> dialog = openOptions(v.page);
            if (v.grid) clickRow((*dialog).*v.grid, 1);
            if (v.first) ((*dialog).*v.first)->click();
            QApplication::processEvents();
            return std::unique_ptr<QWidget>(dialog.release());
        };
        const QStringList faults = keysThatDifferFromAClick({build, done()});
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
}
