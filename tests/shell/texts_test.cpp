// The main window's texts: composed texts and grid headers, and the
// re-localisation that takes every text of the window from a new language.
#include "shell_fixture.h"

#include "core/language_pack.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "journals/flex_grid.h"
#include "shell/keyed_tab_strip.h"
#include "shell/shell.h"
#include "shell/status_bar.h"
#include "support/db_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList headerRow(const QTableView* grid) {
    QStringList row;
    for (int c = 0; c < grid->model()->columnCount(); ++c) row << grid->model()->headerData(c, Qt::Horizontal).toString();
    return row;
}

// Every text the operator can see on the window: "name: text" lines.
QStringList everyText(frmMain* w) {
    QStringList out;
    const auto add = [&out](const QString& name, const QString& text) {
        if (!text.isEmpty()) out << name + QStringLiteral(": ") + text;
    };
    add(QStringLiteral("caption"), w->windowTitle());
    for (QWidget* c : w->findChildren<QWidget*>()) {
        const QString name = c->objectName();
        add(name + QStringLiteral(" tip"), c->toolTip());
        // The names the window gives (Qt names its own scroll buttons).
        if (qobject_cast<QTableView*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QPushButton*>(c))
            add(name + QStringLiteral(" name"), c->accessibleName());
        if (auto* l = qobject_cast<QLabel*>(c)) add(name, l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(c)) add(name, b->text());
        if (auto* g = qobject_cast<QTableView*>(c))
            for (const QString& h : headerRow(g)) add(name + QStringLiteral(" header"), h);
        if (auto* t = qobject_cast<QTabBar*>(c))
            for (int i = 0; i < t->count(); ++i) {
                add(name + QStringLiteral(" tab"), t->tabText(i));
                add(name + QStringLiteral(" tab tip"), t->tabToolTip(i));
            }
    }
    for (QAction* a : w->findChildren<QAction*>()) add(a->objectName(), a->text());
    return out;
}

struct Texts : ::testing::Test {
    ShellEnv env;
    frmMain* w = env.load();
};
}  // namespace

TEST_F(Texts, ComposedCaptionsAndTooltips) {
    strServerComputerName = QStringLiteral("COUNTER-PC");
    strDefaultPrinterName = QStringLiteral("Office laser");
    w->subLocalizeInterface();
    EXPECT_EQ(w->windowTitle(), kTitle + QStringLiteral(" - counter-pc"));
    EXPECT_EQ(w->mnuLogoff->text(), QStringLiteral("ออกจากระบบ..."));  // nobody logged on
    // The "&" of the title is shown as such, not taken for a mnemonic.
    EXPECT_EQ(w->mnuQuit->text(), QStringLiteral("ออก RorizArur -Derava && Dovera"));
    EXPECT_EQ(w->mnuAbout->text(), QStringLiteral("About RorizArur -Derava && Dovera..."));
    EXPECT_EQ(w->mnuUserAdmin->text(), QStringLiteral("ผู้ดูแลระบบ..."));
    EXPECT_EQ(w->mnuDBMaintenance->text(), QStringLiteral("Database maintenance..."));  // ends in "..." itself
    EXPECT_EQ(w->mnuCrd[1]->text(), QStringLiteral("เพิ่มเวลา..."));
    EXPECT_EQ(w->mnuCrdDD[1]->text(), w->mnuCrd[1]->text());
    EXPECT_EQ(w->mnuWksnShutdownDD->text(), QStringLiteral("ชัทดาว์น..."));
    EXPECT_EQ(w->cmdSessionPrint->toolTip(), QStringLiteral("Print the displayed results on Office laser"));
    EXPECT_EQ(w->cmdIncomePrint->toolTip(), w->cmdSessionPrint->toolTip());
    // A first character without an upper case stays as it is, after a blank.
    EXPECT_EQ(w->lbl[53]->text(), QStringLiteral(" คูปองยังไม่พร้อมใช้งาน"));
    EXPECT_EQ(w->stbStatus->panel(1)->toolTip(), QStringLiteral("Status"));

    objCurrentUser.login = QStringLiteral("somchai");
    strDefaultPrinterName.clear();
    w->subLocalizeInterface();
    EXPECT_EQ(w->mnuLogoff->text(), QStringLiteral("ออกจากระบบsomchai..."));
    // Without a printer the tip says so; it named no printer ("... on ").
    EXPECT_EQ(w->cmdSessionPrint->toolTip(), QStringLiteral("No printer is set up: the displayed results cannot be printed"));
    EXPECT_EQ(w->cmdIncomePrint->toolTip(), w->cmdSessionPrint->toolTip());
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST_F(Texts, FunctionTabsGetTheirTextsOnlyWhenSwitchedOnAndPresent) {
    objCurrentUser.AccessCards = true;
    modFunctions::subInitViews();  // "k2" present, "k3" absent (no member right)
    KeyedTabStrip* tabs = w->tbsFunctions;
    const int cards = tabs->indexOfKey("k2");
    tabs->setTabText(cards, QStringLiteral("left alone"));
    intActivateCards = 0;
    w->subLocalizeInterface();
    EXPECT_EQ(tabs->tabText(cards), QStringLiteral("left alone"));
    intActivateCards = 1;
    w->subLocalizeInterface();
    EXPECT_EQ(tabs->tabText(cards), QStringLiteral("คูปอง"));
    EXPECT_EQ(tabs->tabText(tabs->indexOfKey("k1")), QStringLiteral("Workstations"));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());  // the absent "k3" is passed over
}

TEST_F(Texts, StatisticsHeadersFollowWorkstationPlacesAndTimeIntervals) {
    lngWorkstationCount = 1;
    arrStatsTimeIntervals.clear();
    w->subLocalizeInterface();
    QStringList perDay = headerRow(w->fxgSession[1]);
    ASSERT_EQ(perDay.size(), 11);
    EXPECT_EQ(perDay.mid(7), (QStringList{" 0 wksns.", "%", " 1 wksn.", "%"}));
    EXPECT_EQ(headerRow(w->fxgSession[2]), (QStringList{"วันที่", "จำนวน.", " 00:00-24:00", "%"}));

    lngWorkstationCount = 3;
    arrStatsTimeIntervals = QStringList{"0.25", "0.75"};
    w->subLocalizeInterface();
    perDay = headerRow(w->fxgSession[1]);
    ASSERT_EQ(perDay.size(), 15);
    EXPECT_EQ(perDay[11], QStringLiteral(" 2 wksns."));
    EXPECT_EQ(perDay[13], QStringLiteral(" 3 wksns."));
    EXPECT_EQ(perDay[14], QStringLiteral("%"));
    EXPECT_EQ(headerRow(w->fxgSession[2]).mid(2),
              (QStringList{" 00:00-06:00", "%", " 06:00-18:00", "%", " 18:00-24:00", "%"}));

    // An element that is no number counts as 0.
    arrStatsTimeIntervals = QStringList{"x"};
    w->subLocalizeInterface();
    EXPECT_EQ(headerRow(w->fxgSession[2]).mid(2), (QStringList{" 00:00-00:00", "%", " 00:00-24:00", "%"}));
    EXPECT_EQ(headerRow(w->fxgIncome).size(), 8);
    EXPECT_EQ(headerRow(w->fxgSession[3]).size(), 11);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST_F(Texts, PendingCardGridTooltipCountsPendingCardsOnlyWithTheDatabaseOpen) {
    w->fxgCrdPending->setToolTip(QStringLiteral("before"));
    w->subLocalizeInterface();
    EXPECT_EQ(w->fxgCrdPending->toolTip(), QStringLiteral("before"));

    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    for (int id : {111111, 222222, 333333}) dbMain.run(QStringLiteral("INSERT INTO cards_pending (ID) VALUES (?)"), id);
    w->subLocalizeInterface();
    EXPECT_EQ(w->fxgCrdPending->toolTip(), QStringLiteral("รายการคูปอง Pending  (3 คูปอง)"));
}

// A screen reader says which list or journal a grid shows: every grid was
// an unnamed "table".
TEST_F(Texts, EveryGridIsNamedAfterTheListOrJournalItShows) {
    w->subLocalizeInterface();
    const QList<std::pair<QTableView*, QString>> grids = {
        // Those that show what their tab is captioned with, as its table:
        // the tab list beside them says the caption.
        {w->fxgCards, "ตารางคูปอง"},
        {w->fxgClients, "ตารางสมาชิก"},
        {w->fxgCrdPending, "คูปองยังไม่พร้อมใช้งาน"},
        {w->fxgServices, "รายการสินค้า"},
        {w->fxgIncome, "ตารางบัญชีรายได้"},
        {w->fxgSession[1], "ตารางสถิติการใช้งาน."},
        {w->fxgSession[2], "ตารางสถิติช่วงเวลา-การใช้บริการ"},
        {w->fxgSession[3], "ตารางรายการการใช้งาน"},
        {w->fxgSession[4], "ตารางURL list"},
    };
    for (const auto& [grid, name] : grids) EXPECT_EQ(grid->accessibleName(), name) << grid->objectName().toStdString();
    EXPECT_EQ(w->findChildren<QTableView*>().size(), grids.size());  // no grid left unnamed
}

// Every find box of the card, member and pending-card lists and its button
// (a picture) is named for a screen reader after what it does: the box after
// its tooltip, which says what is typed there, the button after its action.
// The pending card's two had no name (a reader said "text"), and the card
// list's box and button were both "ค้นหา".
TEST_F(Texts, EveryFindBoxAndItsButtonAreNamedForWhatTheyDo) {
    w->subLocalizeInterface();
    const struct {
        QWidget* control;
        QString name;
    } named[] = {
        {w->txtCrdFindNum, "ค้นหาคูปอง"},
        {w->cmdCrdFind, "ค้นหา"},
        {w->txtCliFind, "ค้นหาลูกค้าประเภท สมาชิก"},
        {w->cmdCliFind, "ค้นหารหัสสมาชิก"},
        // In the page's language, though their tips are English.
        {w->txtCrdPending, "หมายเลขคูปองยังไม่พร้อมใช้งานที่จะเปิดใช้"},
        {w->cmdCrdPendingEnable, "เปิดใช้คูปองยังไม่พร้อมใช้งานที่เลือก"},
    };
    QSet<QString> names;
    for (const auto& [control, name] : named) {
        SCOPED_TRACE(control->objectName().toStdString());
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(control);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text(QAccessible::Name), name);
        names.insert(read->text(QAccessible::Name));
    }
    EXPECT_EQ(names.size(), std::size(named));  // no two alike
}

TEST_F(Texts, ReLocalisationAfterALanguageChangeTakesEveryTextFromTheNewLanguage) {
    objCurrentUser.login = QStringLiteral("somchai");
    objCurrentUser.AccessCards = objCurrentUser.AccessClients = true;
    strServerComputerName = QStringLiteral("counter");
    lngWorkstationCount = 2;
    modFunctions::subInitViews();
    w->subLocalizeInterface();
    const QStringList builtIn = everyText(w);
    ASSERT_GT(builtIn.size(), 300);

    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_LANGPACK_DIR "/rorizarur_echo.so"), folder.filePath("rorizarur_echo.so")));
    resources::setLanguagePackFolder(folder.path());
    const QString oldLanguage = strInterfaceLanguage;
    strInterfaceLanguage = QStringLiteral("rorizarur_echo");
    w->sysInfo_SettingChanged();
    const QStringList translated = everyText(w);
    strInterfaceLanguage = oldLanguage;
    resources::setLanguagePackFolder({});

    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    EXPECT_EQ(translated.size(), builtIn.size());
    // Left when the pack's texts ("@" and a number), the inserted values and
    // the fixed signs are taken out: nothing readable.
    const QRegularExpression packText(QStringLiteral("@\\d+"));
    // The operator's box is named after the design text of the check box it belongs to.
    const QStringList designTexts = {"mnuIni",     "mnuWknControlValue", "optSessionFilter_5", "optIncomeFilter_5",
                                     "chkTypeEmp", "txtEmp name",        "btnOK"};
    // The tiles draw their texts at the tile area's next refresh.
    const QStringList tileTexts = {"lblName", "lblState"};
    for (const QString& line : translated) {
        const QString name = line.section(QStringLiteral(": "), 0, 0);
        if (designTexts.contains(name) || tileTexts.contains(name)) continue;
        QString rest = line.section(QStringLiteral(": "), 1);
        rest.remove(packText).remove(QStringLiteral("somchai")).remove(QStringLiteral("counter"));
        const bool readable = std::any_of(rest.begin(), rest.end(), [](QChar c) { return c.isLetter(); });
        EXPECT_FALSE(readable) << line.toStdString();
    }
    EXPECT_EQ(w->windowTitle(), QStringLiteral("@10000 - counter"));
    EXPECT_EQ(w->mnuLogoff->text(), QStringLiteral("@10778somchai..."));
}
