#pragma once
// What the set-up tests share: the settings of a new installation, an open
// database, the editors plugged into the options dialog, recorders on the
// set-up's hooks, and tariffs and articles written straight into the tables.

#include "database/recharges_table.h"
#include "options/frm_options.h"
#include "support/db_fixture.h"
#include "support/string_table.h"
#include "support/temp_env.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class QTableWidget;
class frmSetupWizard;

class SetupTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The options dialog, loaded, shown and unlocked (no administrator
    // password), on the page given (1 to 7).
    std::unique_ptr<frmOptions> openOptions(int page = 1);
    // The first-run wizard, shown, gone on by Next to the step given (0 to
    // 5), a recharge time set on the tariff step.
    static std::unique_ptr<frmSetupWizard> wizardAt(int step);

    // A tariff row; returns its id.
    static qint32 tariff(const QString& caption, int minutes, float price, bool postpaid = false, qint16 usageOrder = 0);
    // Post-paid tariffs A (1 h for 20), B (30 min for 12) and C (15 min for
    // 7), the references 1, 2 and 3.
    static void threeReferences();
    // An article; returns its ID.
    static qint32 article(const QString& label, float price, qint32 stockMode = 0, qint32 stock = 0, qint32 alert = 0);
    // "caption=usage_order" of every tariff, by caption.
    static QString usageOrders();
    // The texts of a grid's column, from the first row to the last.
    static QStringList column(const QTableWidget* grid, int column);
    // Makes the row (1-based) current, as a click of the operator does.
    static void clickRow(QTableWidget* grid, int row);

    TempEnv env;
    std::unique_ptr<TestDatabase> db;
    QStringList calls;  // the set-up's hooks called, in order
};
