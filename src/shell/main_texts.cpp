// Every text of the main window from the string table: captions, tooltips,
// menus, tabs, the status panel's tooltip and the grids' header rows. Run at
// load and at every re-localisation; every call sets all texts again.
#include "console/command_availability.h"
#include "core/conversions.h"
#include "core/helpers.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/journal.h"
#include "core/design.h"
#include "journals/flex_grid.h"
#include "journals/printing.h"
#include "journals/session_chart.h"
#include "shell/frm_main.h"
#include "shell/keyed_tab_strip.h"
#include "shell/shell_calls.h"
#include "shell/status_bar.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <type_traits>

using design::shown;

namespace {
// The ellipsis appended to chosen captions through the more flags, the suffix arguments and direct
// concatenation.
const QString kMore = QStringLiteral("...");

// Loads string number from the table, passing insert on to funLoadResString.
QString res(qint32 number, const QString& insert = {}) { return modFunctions::funLoadResString(number, insert); }

// A journal grid's header row is its row 0.
void header(FlexGrid* grid, int column, const QString& text) { grid->setTextMatrix(0, column, text); }

// Sets the column count to the number of resource numbers, then writes each loaded text into row 0
// in order. For example, {10194, 10195} gives two columns, 0 and 1. A FlexGrid takes setCols; any
// other grid type takes setColumnCount.
template <class Grid>
void headers(Grid* grid, std::initializer_list<qint32> numbers) {
    if constexpr (std::is_same_v<Grid, FlexGrid>) grid->setCols(static_cast<int>(numbers.size()));
    else grid->setColumnCount(static_cast<int>(numbers.size()));
    int column = 0;
    for (qint32 n : numbers) header(grid, column++, res(n));
}

// A list grid's title row is its row 0.
void headers(catalogue::ListGrid* grid, std::initializer_list<qint32> numbers) {
    grid->setCols(static_cast<int>(numbers.size()));
    int column = 0;
    for (qint32 n : numbers) grid->setText(0, column++, res(n));
}

// The first character upper-cased, the rest unchanged.
QString capitalised(const QString& text) {
    // An empty text is returned unchanged.
    if (text.isEmpty()) return text;
    return text.left(1).toUpper() + text.mid(1);
}
}  // namespace

void frmMain::subLocalizeInterface() {
    guardShow(QStringLiteral("frmMain.subLocalizeInterfaceError"), [&] {
        // The character set is applied before any text is written.
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        // The window title is string 10000, a dash, then the server computer's name in lower case.
        setWindowTitle(res(10000) + QStringLiteral(" - ") + strServerComputerName.toLower());

        // Function tabs: a tab that is not there now is passed over.
        const auto tab = [this](const char* key, qint32 caption, qint32 tip) {
            try {
                const int i = tbsFunctions->requireKey(QLatin1String(key));
                tbsFunctions->setTabText(i, shown(res(caption)));
                tbsFunctions->setTabToolTip(i, res(tip));
            } catch (...) {
            }
        };
        tab("k1", 10149, 10444);
        // The cards and members tabs are touched only when their activation flag is 1.
        if (intActivateCards == 1) tab("k2", 10150, 10445);
        if (intActivateClients == 1) tab("k3", 10796, 10797);
        tab("k4", 10324, 10446);
        tab("k5", 10151, 10447);
        tab("k6", 10152, 10448);

        // From here the first failure ends the procedure.
        const qint32 resultTabs[][2] = {{10401, 10449}, {10421, 10450}, {10402, 10451}, {10698, 10699}, {10422, 10452}};
        // The five result tabs are addressed by position, 0 to 4. The same resultTabs table
        // supplies the check box captions and the grid and chart names further down, so its order
        // must follow the tabs.
        for (int i = 0; i < 5; ++i) {
            tbsSessionResultType->setTabText(i, shown(res(resultTabs[i][0])));
            tbsSessionResultType->setTabToolTip(i, res(resultTabs[i][1]));
        }
        stbStatus->panel(1)->setIdleTip(res(10508));

        // Menus.
        const auto text = [](QAction* item, qint32 number, const QString& suffix = {}) { item->setText(shown(res(number) + suffix)); };
        const auto title = [](QMenu* menu, qint32 number) { menu->setTitle(shown(res(number))); };
        title(mnuFile, 10163);
        // The log-off item includes the current operator's login.
        mnuLogoff->setText(shown(res(10778) + objCurrentUser.login + kMore));
        text(mnuMinimizeToSysTray, 10919);
        text(mnuSysTrayHide, 10919);
        text(mnuSysTrayShow, 10920);
        mnuQuit->setText(shown(res(10130) + u' ' + res(10000)));
        title(mnuMode, 10165);
        const qint32 functionCaptions[] = {10149, 10150, 10796, 10324, 10151, 10152};
        const qint32 pageMenus[] = {10167, 10168, 10796, 10325, 10169, 10170};
        // The menu arrays run from 1 to 6 and the tables from 0 to 5, hence i - 1.
        for (int i = 1; i <= 6; ++i) {
            text(mnuFunctions[i], functionCaptions[i - 1]);
            title(mnuSubFunctions[i], pageMenus[i - 1]);
        }
        title(mnuTools, 10166);
        text(mnuOptions, 10372);
        text(mnuChangePasswdUser, 10784, kMore);
        text(mnuUserAdmin, 10752, kMore);
        text(mnuChangePasswd, 10125, kMore);
        text(mnuDBMaintenance, 10514);
        title(mnuHelp, 10164);
        mnuAbout->setText(shown(res(10153) + res(10000) + kMore));

        struct MenuText {
            int index;
            qint32 number;
            bool more;
            bool twin;
        };
        // Each entry gives the menu index, the string number, whether "..." is added, and whether
        // the twin at the same index gets the same caption. Indexes 7 and 8 are absent here, so
        // those items keep their texts.
        const MenuText cardMenu[] = {{0, 10154, true, false},  {1, 10141, true, true},   {2, 10530, false, false},
                                     {3, 10688, false, true},  {4, 10690, false, true},  {5, 10532, true, true},
                                     {6, 10595, false, true},  {9, 10291, false, true},  {10, 10918, true, false},
                                     {11, 10183, true, false}};
        // Writes one caption to a menu item and, where twin is set, to the item at the same index
        // in the twins array.
        const auto listMenu = [](auto& items, ControlArray<QAction>& menu, ControlArray<QAction>& twins) {
            for (const MenuText& m : items) {
                const QString caption = shown(res(m.number) + (m.more ? kMore : QString()));
                menu[m.index]->setText(caption);
                if (m.twin) twins[m.index]->setText(caption);
            }
        };
        listMenu(cardMenu, mnuCrd, mnuCrdDD);
        text(mnuCrdStartSessionFirstCilent, 10592);
        const MenuText memberMenu[] = {{0, 10803, true, false}, {1, 10141, true, true},  {2, 10848, true, true},
                                       {3, 10688, false, true}, {4, 10690, false, true}, {5, 10844, true, true},
                                       {6, 10595, false, true}, {7, 10873, false, true}, {9, 10845, false, true},
                                       {10, 10846, true, false}};
        // Member index 8 is absent and keeps its text. Index 0, added with more set, has no twin.
        listMenu(memberMenu, mnuCli, mnuCliDD);
        text(mnuCliModifyModifyDD, 10848, kMore);
        text(mnuCliModifyDeleteDD, 10873);

        struct ItemsText {
            QList<QAction*> items;
            std::pair<qint32, bool> caption;  // number, "..." appended
        };
        // Each row lists every action that shares one caption, such as a menu item, its drop-down
        // twin and the single-workstation variant, so they cannot drift apart.
        const ItemsText workstationMenus[] = {
            {{mnuWksnActivate, mnuWksnActivateDD}, {10155, false}},
            {{mnuWksnBloc, mnuWksnBlocDD}, {10156, false}},
            {{mnuWksnUnblock, mnuWksnUnblockDD}, {10614, false}},
            {{mnuWksnCrdRecharge, mnuWksnCrdRechargeDD}, {10791, true}},
            {{mnuWksnCrdHistory, mnuWksnCrdHistoryDD}, {10793, true}},
            {{mnuWksnCrdDisable, mnuWksnCrdDisableDD}, {10792, false}},
            {{mnuWksnClose, mnuWksnCloseDD}, {10157, false}},
            {{mnuWksnConnect}, {10158, false}},
            {{mnuWksnPause, mnuWksnPauseDD, mnuWksnPauseOne}, {10159, false}},
            {{mnuWksnLock, mnuWksnLockDD, mnuWksnLockOne}, {10597, false}},
            {{mnuWksnFollow, mnuWksnFollowDD, mnuWksnFollowOne}, {10623, false}},
            {{mnuWksnPaySession, mnuWksnPaySessionDD}, {10160, false}},
            {{mnuWksnCancelPaySession}, {11023, false}},
            {{mnuWksnPlay, mnuWksnPlayDD}, {10161, false}},
            {{mnuWksnShutdown, mnuWksnShutdownDD}, {10162, true}},
            {{mnuWksnShowConsole}, {10611, false}},
            {{mnuWksnShowPrev}, {10612, false}},
            {{mnuWksnShowNext}, {10613, false}},
            {{mnuWksnActivateConsole}, {10624, false}},
            {{mnuWksnBoot, mnuWksnBootDD}, {10794, true}},
            {{mnuWksnUserRelease, mnuWksnUserReleaseDD}, {10974, false}},
            {{mnuWksnKillConnect, mnuWksnKillConnectDD}, {11028, false}},
            {{mnuWksnMakeCafes, mnuWksnMakeCafesDD}, {11172, true}},
            {{mnuWksnRemoveKnown, mnuWksnRemoveKnownDD}, {11173, false}},
            {{mnuWksnUnpaid, mnuWksnUnpaidDD}, {11174, true}},
            {{mnuWksnStartSelfServPrePaid, mnuWksnStartSelfServPrePaidDD}, {10980, true}},
            {{mnuIncomeApply, mnuSessionApply}, {10318, false}},
            {{mnuIncomeExport}, {10320, false}},
            {{mnuSessionExport}, {10426, false}},
            {{mnuIncomePrint, mnuSessionPrint}, {10965, false}},
            {{mnuServicesCollect}, {10160, false}},
            {{mnuSessionURLOpen}, {10716, true}},
            {{mnuSessionURLCopy}, {10717, false}},
            {{mnuSessionCardNumCopy}, {10730, false}},
        };
        // Each action in a row gets the same caption, with "..." added when the row's flag is set.
        for (const auto& [items, caption] : workstationMenus)
            for (QAction* a : items) text(a, caption.first, caption.second ? kMore : QString());
        title(mnuWksnSetSize, 10899);
        text(mnuWksnSize[1], 10900);
        text(mnuWksnSize[2], 10901);

        // Labels.
        lblServicesTitle->setText(res(10331));
        lblConsoleName->setText(res(10610));
        lblConsoleWksnControl->setText(res(10634));
        const qint32 labels[][2] = {
            {0, 10184},  {1, 10185},  {2, 10186},  {32, 10694}, {3, 10655},  {4, 10188},  {28, 10527}, {29, 10528},
            {45, 10802}, {46, 10801}, {47, 10188}, {48, 10833}, {6, 10189},  {56, 10188}, {55, 10957}, {30, 10638},
            {31, 10636}, {37, 10637}, {5, 10187},  {7, 10133},  {9, 10134},  {10, 10135}, {11, 10184}, {18, 10506},
            {19, 10527}, {20, 10528}, {8, 10184},  {52, 10921}, {34, 10506}, {35, 10187}, {36, 10801}, {38, 10802},
            {39, 10184}, {40, 10135}, {41, 10134}, {42, 10133}, {12, 10333}, {21, 10334}, {22, 10335}, {23, 10336},
            {24, 10390}, {25, 10391}, {26, 10392}, {27, 10393}, {33, 10187}, {51, 10956}, {13, 10436}, {14, 10298},
            {15, 10299}, {16, 10300}, {17, 10301}};
        // Labels are addressed by the first number of each pair. Several labels share a string,
        // for example 10184 for labels 0, 8, 11 and 39.
        for (const auto& l : labels) lbl[l[0]]->setText(res(l[1]));
        // Label 53 gets a leading space and the string with its first letter capitalised.
        lbl[53]->setText(u' ' + capitalised(res(10944)));

        // Option buttons and check boxes.
        const qint32 periods[][2] = {{0, 10394}, {1, 10395}, {2, 10396}, {3, 10397}, {4, 10398}, {6, 10400}, {7, 10411}, {8, 10412}};
        // Index 5 is absent, so option 5 of each filter keeps its text. The session and income
        // filters share every caption.
        for (const auto& p : periods) {
            optSessionFilter[p[0]]->setText(shown(res(p[1])));
            optIncomeFilter[p[0]]->setText(shown(res(p[1])));
        }
        // Check boxes 1 to 5 take the captions of result tabs 0 to 4.
        for (int i = 1; i <= 5; ++i) chkSessStatType[i]->setText(shown(res(resultTabs[i - 1][0])));
        chkTypeIncome[2]->setText(shown(res(10309)));
        chkTypeIncome[3]->setText(shown(res(10310)));
        chkTypeIncome[4]->setText(shown(res(10831)));
        chkWksnConnect->setText(shown(res(10193)));
        chkWksnConnect->setToolTip(res(10470));
        optConsoleWorkstationsAll->setText(shown(res(10616)));
        optConsoleWorkstationsSome->setText(shown(res(10617)));

        // Buttons and text boxes: caption and tooltip (0 = not set).
        const auto captionTip = [](QAbstractButton* b, qint32 caption, qint32 tip, const QString& suffix = {}) {
            // A zero number leaves that text as it was. For example, {6, 0, 10687} sets only the
            // tooltip of button 6.
            if (caption) b->setText(shown(res(caption) + suffix));
            if (tip) b->setToolTip(res(tip));
        };
        const qint32 workstationButtons[][3] = {
            {0, 10155, 10463}, {1, 10160, 10469}, {2, 10156, 10464},  {3, 10614, 10982}, {4, 10157, 10466},
            {5, 10159, 10467}, {6, 0, 10687},     {7, 10161, 10468},  {8, 10161, 10468}, {9, 10141, 0},
            {10, 10690, 0},    {11, 0, 10572},    {13, 0, 10962},     {14, 10980, 10981}, {15, 11023, 11024}};
        for (const auto& b : workstationButtons)
            captionTip(cmdWksnButtons[b[0]], b[1], b[2], (b[0] == 9 || b[0] == 14) ? kMore : QString());
        const qint32 consoleButtons[][3] = {{0, 10155, 10639}, {1, 10156, 10640}, {2, 10614, 10642},
                                            {3, 10157, 10641}, {4, 10161, 10646}, {5, 10159, 10643},
                                            {6, 10597, 10644}, {7, 10615, 10645}, {8, 0, 10647}};
        for (const auto& b : consoleButtons) captionTip(cmdConsoleButtons[b[0]], b[1], b[2]);
        const qint32 cardButtons[][3] = {{0, 10154, 10457}, {1, 10141, 10458}, {2, 10530, 10531}, {3, 10688, 10689},
                                         {4, 10690, 10691}, {5, 10192, 10542}, {6, 10590, 10591}, {7, 0, 10687}};
        for (const auto& b : cardButtons)
            captionTip(cmdCrdButtons[b[0]], b[1], b[2], (b[0] <= 1 || b[0] == 5) ? kMore : QString());
        const qint32 memberButtons[][3] = {{0, 10803, 10806}, {1, 10141, 10807}, {2, 10805, 10809}, {3, 10688, 10812},
                                           {4, 10690, 10813}, {5, 10192, 10811}, {6, 10590, 10814}, {7, 0, 10687}};
        for (const auto& b : memberButtons)
            captionTip(cmdCliButtons[b[0]], b[1], b[2], (b[0] <= 2 || b[0] == 5) ? kMore : QString());

        captionTip(cmdCrdDelete, 10190, 0);
        captionTip(cmdCrdFind, 0, 10459);
        txtCrdFindNum->setToolTip(res(10460));
        captionTip(cmdCrdPendingEnable, 0, 10955);
        txtCrdPending->setToolTip(res(10954));
        captionTip(cmdCliFind, 0, 10808);
        txtCliFind->setToolTip(res(10810));
        // Named for a screen reader after what they do: a find box after its
        // tooltip, which says what is typed there (the label beside the card
        // and member boxes says only "find", as their buttons do), its button
        // (a picture) after its tooltip, its action.
        for (QWidget* control : std::initializer_list<QWidget*>{txtCrdFindNum, cmdCrdFind, txtCliFind, cmdCliFind})
            modGlobalFunctions::subNameAfter(control, control->toolTip());
        // The pending card's tips are English on the Thai cards page: their
        // names come in the page's language.
        modGlobalFunctions::subNameAfter(txtCrdPending, res(11109));
        // The pending controls are named from strings 11109 and 11110, not from their tooltips.
        modGlobalFunctions::subNameAfter(cmdCrdPendingEnable, res(11110));
        // The income journal's operator box holds a login: said as such, in
        // the check box's group, not with the check box's name alone.
        modGlobalFunctions::subNameAfter(txtEmp, modGlobalFunctions::funNameInGroup(
                                                     modGlobalFunctions::funReaderName(res(10779)),
                                                     modGlobalFunctions::funReaderName(chkTypeEmp->text())));
        // The check boxes that ask for each result bear the names of the
        // result tabs' grids beside them: said in their group, whichever
        // result is shown when the names are given.
        for (int i = 1; i <= 5; ++i)
            modGlobalFunctions::subNameAfter(chkSessStatType[i], modGlobalFunctions::funNameInGroup(
                                                                      modGlobalFunctions::funReaderName(chkSessStatType[i]->text()),
                                                                      modGlobalFunctions::funReaderName(res(10956))));
        captionTip(cmdIncomeFilter, 10306, 10455);
        captionTip(cmdIncomeExport, 10307, 10454);
        cmdIncomePrint->setText(shown(res(10965)));
        // The print tooltip comes from funPrintTip, not from the string table.
        cmdIncomePrint->setToolTip(modStats::funPrintTip());
        captionTip(cmdServicesCollect, 10160, 10462);
        captionTip(cmdSessionFilter, 10306, 10453);
        captionTip(cmdSessionExport, 10307, 10454);
        cmdSessionPrint->setText(shown(res(10965)));
        cmdSessionPrint->setToolTip(modStats::funPrintTip());
        captionTip(cmdSessionURLSearch, 0, 10718);
        txtWksnChat->setToolTip(res(10961));
        txtWksnChatHist->setToolTip(res(10960));

        // Grids: the column count first, then the title row; each grid is
        // named for a screen reader after the list or journal it shows, as
        // a table where its tab says the same.
        headers(fxgCards, {10194, 10195, 10196, 10197});
        using modGlobalFunctions::funTableName;
        fxgCards->nameAfter(funTableName(res(10150)));
        fxgClients->nameAfter(funTableName(res(10796)));
        fxgCrdPending->nameAfter(capitalised(res(10944)));
        fxgServices->nameAfter(res(10331));
        fxgIncome->nameAfter(funTableName(res(10152)));
        // Grids 1 to 4 are named after result tabs 0 to 3. The chart below belongs to tab 4 and is
        // named after that tab's tip.
        for (int i = 1; i <= 4; ++i) fxgSession[i]->nameAfter(funTableName(res(resultTabs[i - 1][0])));
        // The chart, which Tab reaches to scroll it, by what it shows (its
        // tab's tip): it was a nameless stop.
        modGlobalFunctions::subNameAfter(fxgSessionChart, res(resultTabs[4][1]));
        fxgCards->setToolTip(res(10456));
        headers(fxgCrdPending, {10194, 10195, 10144});
        // The pending count is asked for only while the database is open. Otherwise the tooltip
        // keeps its last text.
        if (blnDBOpen) fxgCrdPending->setToolTip(res(10953, QString::number(shell::calls().pendingCardCount())));
        headers(fxgClients, {10798, 10195});
        fxgClients->setToolTip(res(10799));
        headers(fxgIncome, {10293, 10294, 10297, 10295, 10404, 10652, 10296, 10754});
        headers(fxgServices, {10328, 10329, 10330});
        fxgServices->setToolTip(res(10461));
        // Of the eleven headers, 10386 is used three times.
        headers(fxgSession[3], {10403, 10404, 10405, 10409, 10406, 10386, 10407, 10386, 10408, 10386, 10754});
        headers(fxgSession[4], {10403, 10405, 10404, 10695, 10696});
        fxgSessionChart->setHeaderText(res(10378));

        // Per-day statistics: a value and a percentage column for every
        // number of busy workstations from 0 to n.
        FlexGrid* perDay = fxgSession[1];
        const qint32 n = lngWorkstationCount;
        // Seven fixed columns come first, then a value and percentage pair for each count from 0
        // to n. With n = 3 this gives 15 columns: 0 to 6 fixed, 7 and 8 for 0, 9 and 10 for 1, 11
        // and 12 for 2, 13 and 14 for 3.
        perDay->setCols(std::max(0, 2 * n + 9));
        const qint32 perDayFixed[] = {10378, 10379, 10380, 10381, 10382, 10386, 10653};
        for (int c = 0; c < 7; ++c) header(perDay, c, res(perDayFixed[c]));
        // Count 0 is headed by string 10383 followed by 10385.
        header(perDay, 7, u' ' + res(10383) + res(10385));
        header(perDay, 8, res(10386));
        if (n >= 1) {
            // Count 1 has its own string, 10384, and its columns are written only when n is at
            // least 1.
            header(perDay, 9, u' ' + res(10384));
            header(perDay, 10, res(10386));
        }
        for (qint32 k = 2; k <= n; ++k) {
            // From 2 upward, the number itself precedes string 10385. Count k fills columns 2k+7
            // and 2k+8, so k = 2 uses columns 11 and 12.
            header(perDay, 2 * k + 7, u' ' + QString::number(k) + res(10385));
            header(perDay, 2 * k + 8, res(10386));
        }

        // Attendance by time of day: one period between two bounds of the
        // "Time intervals" list, from 00:00 to 24:00.
        FlexGrid* byTime = fxgSession[2];
        const int m = modGlobalFunctions::funArrayCount(arrStatsTimeIntervals);
        // There are m+1 periods of two columns each, after two fixed columns, so m = 2 gives 8
        // columns.
        byTime->setCols(2 * m + 4);
        header(byTime, 0, res(10378));
        header(byTime, 1, res(10380));
        QString start = QStringLiteral(" 00:00");
        // With bounds 08:00 and 18:00 (m = 2), j = 0 writes " 00:00-08:00" in columns 2 and 3, j =
        // 1 writes " 08:00-18:00" in columns 4 and 5, and j = 2 writes " 18:00-24:00" in columns 6
        // and 7. With m = 0, one period " 00:00-24:00" is written.
        for (int j = 0; j <= m; ++j) {
            QString label;
            if (m == 0 || j == m) {
                label = start + QStringLiteral("-24:00");
            } else {
                // Keeps the first five characters of the formatted time.
                const QString bound = modGlobalFunctions::funFormatTime(modGlobalFunctions::funStrToDbl(arrStatsTimeIntervals[j])).left(5);
                label = start + u'-' + bound;
                // Each bound, with a leading space, becomes the start of the next period.
                start = u' ' + bound;
            }
            header(byTime, 2 * j + 2, label);
            header(byTime, 2 * j + 3, res(10386));
        }
        // Named for a screen reader where no caption or tip says what they are.
        modGlobalFunctions::subSetReaderCaption(cmdCliButtons[8], modGlobalFunctions::funNameInGroup(
                                                                      modGlobalFunctions::funReaderName(res(10687)),
                                                                      modGlobalFunctions::funReaderName(cmdCliButtons[2]->text())));
        modGlobalFunctions::subSetReaderCaption(cmdWksnButtons[12], res(10818));  // the member's history, a picture
        console::nameAccountDisableButton(*this);
        modGlobalFunctions::subNameControls(this);
    });
}
