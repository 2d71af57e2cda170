/*
 * Gives each set-up test the same starting point and the helpers it builds on. SetUp resets the
 * shared globals, reloads the system settings, opens a fresh test database and plugs the editors
 * into the options dialog. It then replaces the set-up hooks with recorders that append to calls,
 * so tests can compare the exact order of hook calls. TearDown undoes the hooks and closes the
 * database. The helpers write tariffs and articles through the database functions the program
 * itself uses. They also open the options dialog or the wizard at a given page or step, and read
 * results back as plain strings.
 */
#include "setup_fixture.h"

#include "core/constants.h"
#include "core/records.h"
#include "core/settings.h"
#include "core/user.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/row_writers.h"
#include "options/options_hooks.h"
#include "setup/frm_setup_wizard.h"
#include "setup/postpaid_references.h"
#include "setup/setup_hooks.h"
#include "setup/tariff_editor.h"

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimeEdit>

void SetupTest::SetUp() {
    conConstRecord = clsConstRecord{};
    modFunctions::subGetSystemSettings();
    strAdminPassword.clear();
    lngRechargesOrder = 0;
    // Cleared so that no post-paid reference choice from an earlier test carries into this one.
    postpaidState = PostpaidState{};
    db = std::make_unique<TestDatabase>(env);
    // Later writes and the usageOrders() reads all run against this database, so nothing else can
    // run once it fails to open.
    ASSERT_TRUE(db->open());
    colWorkstations.clear();
    resetOptionsHooks();
    setup::installEditors();
    resetSetupHooks();
    SetupHooks& h = setupHooks();
    // The strings recorded here are the ones tests compare against, e.g. "initSessions(true)" or
    // "userLogoff(admin,no question)" for the admin user with ask false.
    h.initWorkstations = [this] { calls << QStringLiteral("initWorkstations"); };
    h.initSessions = [this](bool dates) { calls << (dates ? QStringLiteral("initSessions(true)") : QStringLiteral("initSessions(false)")); };
    h.fillServices = [this] { calls << QStringLiteral("fillServices"); };
    h.userLogoff = [this](clsUser& user, bool ask) {
        calls << QStringLiteral("userLogoff(%1,%2)").arg(user.login, ask ? QStringLiteral("ask") : QStringLiteral("no question"));
    };
    h.showOptions = [this](QWidget*) { calls << QStringLiteral("showOptions"); };
}

void SetupTest::TearDown() {
    resetSetupHooks();
    resetOptionsHooks();
    colWorkstations.clear();
    db.reset();
}

std::unique_ptr<frmOptions> SetupTest::openOptions(int page) {
    auto dialog = std::make_unique<frmOptions>();
    dialog->show();
    // The page is 1-based while the tab index is 0-based: openOptions(3) shows tab index 2.
    dialog->tbsTabs->setCurrentIndex(page - 1);
    QApplication::processEvents();
    return dialog;
}

std::unique_ptr<frmSetupWizard> SetupTest::wizardAt(int step) {
    auto w = std::make_unique<frmSetupWizard>();
    w->show();
    QApplication::processEvents();
    while (w->intCurrentStep < step) {
        // On the tariff step Next stays disabled while the time is zero, so without this the loop
        // would never advance past step 2.
        if (w->intCurrentStep == 2) w->dtpRechargeTime->setTime(QTime(1, 0));
        w->cmdNext->click();
    }
    return w;
}

qint32 SetupTest::tariff(const QString& caption, int minutes, float price, bool postpaid, qint16 usageOrder) {
    RechargeRow r;
    r.caption = caption;
    // Times are stored as fractions of a day: 60 minutes gives 60 / 1440 = 1/24.
    r.time = minutes / 1440.0;
    r.price = price;
    r.typeCard = true;
    r.typePostpaidSs = postpaid;
    r.usageOrder = usageOrder;
    // The id comes from the insert itself, so callers can later restore a row's usage order by id.
    return modFunctionsDB::funDBAddRecharge(r);
}

void SetupTest::threeReferences() {
    tariff(QStringLiteral("A"), 60, 20, true, 1);
    tariff(QStringLiteral("B"), 30, 12, true, 2);
    tariff(QStringLiteral("C"), 15, 7, true, 3);
}

qint32 SetupTest::article(const QString& label, float price, qint32 stockMode, qint32 stock, qint32 alert) {
    clsService a;
    a.Label = label;
    a.Price = price;
    a.StockMode = stockMode;
    a.Stock = stock;
    a.StockMinAlert = alert;
    modFunctionsDB::subDBAddService(a);
    // Taken from the last insert on the main connection, so no other insert may run between the
    // write and this read.
    return static_cast<qint32>(dbMain.lastInsertId());
}

QString SetupTest::usageOrders() {
    QStringList out;
    // Produces e.g. "A=1 B=2 C=3 D=0", where 0 marks a tariff that is not a reference; a tariff
    // with an empty caption reads "=1".
    for (const RechargeRow& r : modFunctionsDB::funDBRecharges(1)) out << r.caption + u'=' + QString::number(r.usageOrder);
    return out.join(u' ');
}

QStringList SetupTest::column(const QTableWidget* grid, int column) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) out << (grid->item(r, column) ? grid->item(r, column)->text() : QString());
    return out;
}

void SetupTest::clickRow(QTableWidget* grid, int row) {
    // Converts the 1-based row to the grid's 0-based one; the signal is emitted by hand because
    // setting the current cell alone emits no click.
    grid->setCurrentCell(row - 1, 0);
    emit grid->cellClicked(row - 1, 0);
}
