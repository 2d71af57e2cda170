// The texts of the options dialog, all from the string table. Captions
// follow the access-key convention ("&&" shows one "&"); the window caption
// shows an "&" as it is.
#include "core/app_error.h"
#include "core/helpers.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/up_down.h"
#include "options/frm_options.h"
#include "options/options_texts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimeEdit>

namespace optionstexts {
// Every text on this page comes through this one string-table lookup.
QString res(qint32 number) { return modFunctions::funLoadResString(number); }

// Turns an access-key caption into the plain text a label shows. For example, "&Save && exit"
// gives "Save & exit": the single "&" is dropped and "&&" becomes one "&".
QString labelText(const QString& caption) {
    QString out;
    // The output is never longer than the caption, since characters are only dropped.
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            // "&&" is one ampersand; a single one marks the access key.
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

void caption(QWidget* control, qint32 number) {
    // A label shows its text as it is, so it gets the plain text. A button reads "&" as its
    // access-key mark, so it takes the caption unchanged. Any other control type throws error 438
    // with its object name.
    if (auto* label = qobject_cast<QLabel*>(control)) label->setText(labelText(res(number)));
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(res(number));
    else throw AppError(438, QStringLiteral("Object doesn't support this property or method"), control->objectName());
}

// Tool tips take the string as it is, with no access-key conversion.
void tip(QWidget* control, qint32 number) { control->setToolTip(res(number)); }

void both(QWidget* control, qint32 captionNumber, qint32 tipNumber) {
    caption(control, captionNumber);
    tip(control, tipNumber);
}
}  // namespace optionstexts

using namespace optionstexts;

void frmOptions::subLocalizeInterface() {
    guardShow(QStringLiteral("frmOptions.subLocalizeInterfaceError"), [&] {
        // The character set is applied before any text is set.
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        // The window caption does not read access keys, so an "&" in either string shows as it is.
        setWindowTitle(res(10000) + QStringLiteral(" - ") + res(10124));
        // Each row holds a tab's caption and its tip, in tab order. The loop's seven passes must
        // match the seven rows.
        const qint32 tabs[][2] = {{10255, 10474}, {10149, 10475}, {10258, 10476}, {10841, 10477},
                                  {10259, 10478}, {10326, 10479}, {10420, 10480}};
        for (int i = 0; i < 7; ++i) {
            tbsTabs->setTabText(i, res(tabs[i][0]));
            tbsTabs->setTabToolTip(i, res(tabs[i][1]));
        }
        both(optWksnCnxAuto, 10733, 10735);
        both(optWksnCnxManual, 10734, 10736);

        // Pages 1 and 2: text boxes, lists, pickers and spinners.
        tip(txtPortNum, 10482);
        tip(txtDBPath, 10483);
        tip(txtDBPasswd, 10484);
        tip(txtTestServerName, 10487);
        tip(txtTestServerPort, 10488);
        tip(txtMonSymbol, 10490);
        tip(txtMonFormat, 10491);
        tip(dtpNumDaysInMonth, 10492);
        tip(cmbLanguage, 10493);
        tip(txtDisconConRatio, 10504);
        // A text box and its spinner share one tip, so both say the same thing.
        tip(udDisconConRatio, 10504);
        tip(txtOffPeak, 10505);
        tip(udOffPeak, 10505);
        tip(lblNberWorkstations, 10499);
        tip(udNberWorkstations, 10499);
        tip(lblFollowInterval, 10651);
        tip(udFollowInterval, 10651);
        tip(cmbURLtimespan, 10705);

        both(chkUsageCards, 10835, 10837);
        both(chkUsageClients, 10836, 10838);
        both(chkUsageSelfServicePrePaid, 10210, 10500);
        both(chkUsageSelfServicePostPaid, 10978, 10979);
        // These boxes are hidden but still captioned: their text names the default options further
        // down.
        chkUsageSelfServicePrePaid->setVisible(false);
        chkUsageSelfServicePostPaid->setVisible(false);
        for (QRadioButton* o : optUsageDefault) tip(o, 11012);

        // Check boxes.
        both(chkBackupDB, 10211, 10485);
        both(chkBackupDBSendToWksn, 10709, 10710);
        both(chkCompactDB, 10518, 10519);
        both(chkCnxTesting, 10214, 10486);
        both(chkWksnNotification, 10213, 10489);
        both(chkStartForceWksnsConnected, 10218, 10501);
        both(chkEnablePause, 10738, 10739);
        both(chkEnableLoggingURLs, 10704, 10705);
        both(chkMsgCard, 10215, 10502);
        both(chkMsgSS, 10216, 10503);
        both(chkWksnLockdown, 10584, 10737);
        caption(chkWksnMsgLogoUpload, 10606);
        // The seven lock boxes take seven consecutive numbers, 10577 to 10583.
        for (int i = 0; i <= 6; ++i) caption(chkWksnLock[i], 10577 + i);
        both(chkHideCardNum, 10684, 10685);
        caption(chkCrdAutoPurge, 10212);
        caption(chkCliAutoPurge, 10212);
        caption(chkCrdBonus, 10550);
        caption(chkCliBonus, 10550);
        both(chkCliEnableExpiry, 10863, 10864);
        caption(chkRechargeCrd, 10314);
        caption(chkRechargeCli, 10831);
        // Hidden and left without a caption; nothing here reads their text.
        chkRechargePreSs->setVisible(false);
        chkRechargePostSs->setVisible(false);
        caption(chkRechargeTimeUnlimited, 11000);

        // Command buttons.
        both(cmdSave, 10223, 10494);
        both(cmdCancel, 10123, 10495);
        for (QPushButton* b : {cmdShellIntro, cmdShellBlocked, cmdShellNoCredit, cmdShellSessionEnd, cmdShellSessionPaused,
                               cmdShellLogo})
            tip(b, 10609);
        for (QPushButton* b : {cmdPrevIntro, cmdPrevBlocked, cmdPrevNoCredit, cmdPrevSessionEnd, cmdPrevSessionPaused,
                               cmdPrevLogo})
            tip(b, 10013);
        for (QPushButton* b : {cmdCrdTypeAdd, cmdRechargeAdd, cmdServiceAdd, cmdStatsTimeAdd}) caption(b, 10220);
        for (QPushButton* b : {cmdCrdTypeDelete, cmdRechargeDelete, cmdServiceDelete, cmdStatsTimeDelete}) caption(b, 10221);
        caption(cmdRechargeModify, 10222);
        caption(cmdServiceModify, 10222);
        caption(cmdServiceNew, 10356);
        caption(cmdServiceAddCancel, 10123);

        // Grid header cells.
        const qint32 tariffHeads[] = {10143, 10144, 10145, 10649, 10146};
        // The table takes ownership of each new header item and deletes any it held before, so
        // running this again replaces the headers instead of piling them up.
        for (int c = 0; c < 5; ++c) fxgRecharges->setHorizontalHeaderItem(c, new QTableWidgetItem(res(tariffHeads[c])));
        const qint32 goodsHeads[] = {10328, 10329, 10330, 10347};
        for (int c = 0; c < 4; ++c) fxgServices->setHorizontalHeaderItem(c, new QTableWidgetItem(res(goodsHeads[c])));
        fxgServices->setHorizontalHeaderItem(4, new QTableWidgetItem);  // no header: Qt would show the column's number

        // The remaining option buttons and the post-paid pickers.
        caption(optServiceStockMode[0], 10355);
        caption(optServiceStockMode[1], 10354);
        caption(optStatsGraphType[0], 10440);
        caption(optStatsGraphType[1], 10441);
        // Only entries 1 and 2 of these option groups get texts here.
        both(optPostpaidSsMode[1], 11002, 11008);
        both(optPostpaidSsMode[2], 11003, 11009);
        both(optPostpaidSsModeRechSubMode[1], 11017, 11015);
        both(optPostpaidSsModeRechSubMode[2], 11018, 11014);
        tip(dtpPostpaidSsEndIncr, 11019);
        tip(dtpPostpaidSsGraceTime, 11020);

        // The labels, in index order.
        static const std::pair<int, qint32> kLabels[] = {
            {0, 10224},  {1, 10348},  {2, 11001},  {3, 10226},  {4, 10227},  {5, 10228},  {6, 10229},  {7, 10230},
            {8, 10231},  {9, 10232},  {10, 10233}, {11, 10234}, {12, 10235}, {13, 10236}, {14, 10834}, {15, 10843},
            {16, 10842}, {17, 10240}, {18, 10549}, {19, 10548}, {20, 10866}, {21, 10241}, {22, 10241}, {23, 10238},
            {24, 10242}, {25, 10238}, {26, 10243}, {27, 10244}, {28, 10245}, {29, 10876}, {31, 10913}, {32, 10249},
            {33, 10250}, {34, 10251}, {35, 10252}, {36, 10253}, {37, 10254}, {38, 10255}, {39, 10256}, {40, 10225},
            {41, 10257}, {42, 10226}, {43, 10116}, {44, 10437}, {45, 10292}, {46, 10839}, {47, 10323}, {48, 10346},
            {49, 10349}, {50, 10350}, {51, 10351}, {52, 10344}, {53, 10345}, {54, 10425}, {55, 10352}, {56, 10353},
            {57, 10423}, {58, 10424}, {59, 10001}, {60, 10001}, {61, 10438}, {62, 10439}, {63, 10419}, {64, 10442},
            {65, 10529}, {66, 10840}, {67, 10548}, {68, 10549}, {69, 10576}, {70, 10599}, {71, 10600}, {72, 10601},
            {73, 10602}, {74, 10603}, {75, 10604}, {76, 10605}, {77, 10650}, {78, 10239}, {79, 10672}, {80, 10670},
            {81, 10671}, {82, 10680}, {83, 10968}, {85, 11005}, {86, 11006}, {87, 11007}, {90, 11021}};
        // Labels 30, 84 and 89 are not in the table because each needs more than a caption. They
        // are set just below.
        for (const auto& [index, number] : kLabels) caption(lbl[index], number);
        both(lbl[30], 10882, 10883);
        // This label's text starts with a space ahead of the converted caption.
        lbl[84]->setText(u' ' + labelText(res(11004)));
        lbl[89]->setText(labelText(modFunctions::funLoadResString(11016)));
        // Labels 89 and 90 carry the same tips as the two post-paid pickers they stand beside.
        tip(lbl[89], 11019);
        tip(lbl[90], 11020);

        // The lock frame.
        caption(lblLocked, 10521);
        caption(lblUnlocked, 10522);
        caption(lblLockedPassword, 10116);
        tip(txtLockedPassword, 10524);
        tip(cmdUnlockOptions, 10523);

        // Page 3: clean-up, batch files, forbidden applications.
        caption(chkSessClnAlignDesktopIcons, 10657);
        caption(chkSessClnDeleteDocHistory, 10658);
        caption(chkSessClnRestoreIESettings, 10667);
        caption(chkSessClnRestoreIMs, 10732);
        caption(chkSessClnRestoreIEHomePage, 10660);
        tip(cmdBlankIEHomePage, 10662);
        caption(chkSessClnRestoreBackground, 10659);
        tip(cmdRetreaveCurrentBackground, 10661);
        caption(chkSessBatchStart, 10867);
        caption(chkSessBatchEnd, 10868);
        tip(cmdSessBachStartOpen, 10872);
        tip(cmdSessBachEndOpen, 10872);
        caption(chkForbidIE, 10663);
        caption(chkForbidNetscape, 10664);
        caption(chkForbidMozilla, 10665);
        caption(chkForbidOE, 10666);
        tip(txtAppName, 10673);
        tip(lstKilledApps, 10674);
        tip(cmdForbidAppAdd, 10668);
        tip(cmdForbidAppDelete, 10669);

        // The folder browser's title and prompt are read when it opens.
        bffBackupTitle_ = res(10909);
        bffBackupPrompt_ = res(10910);
        // Named for a screen reader where no caption says what they are.
        for (QPushButton* b : {cmdDBPath, cmdDBBackupPath, cmdWksnLockDrives, cmdPathIntro, cmdPathBlocked, cmdPathNoCredit,
                               cmdPathSessionEnd, cmdPathSessionPaused, cmdPathLogo, cmdPathForbidApps, cmdPathBackground,
                               cmdSessBachStartPath, cmdSessBachEndPath})
            modGlobalFunctions::subSetReaderCaption(b, res(11103));
        modGlobalFunctions::subSetReaderCaption(chkLocked, res(11104));
        modGlobalFunctions::subSetReaderCaption(txtCrdTypeNew, res(11108));
        // Each default option says the service mode on its line.
        const std::pair<QCheckBox*, int> usageRows[] = {
            {chkUsageSelfServicePrePaid, 5}, {chkUsageSelfServicePostPaid, 1}, {chkUsageCards, 2}, {chkUsageClients, 4}};
        // Each default option's reader name joins string 11012 with its check box's caption. This
        // needs the captions set above, the hidden ones included. The pairs map each box to its
        // option's index.
        for (const auto& [mode, index] : usageRows)
            modGlobalFunctions::subNameAfter(optUsageDefault[index],
                                             modGlobalFunctions::funNameInGroup(modGlobalFunctions::funReaderName(res(11012)),
                                                                                modGlobalFunctions::funReaderName(mode->text())));
        modGlobalFunctions::subNameAfter(cmbWksnLockDrives, res(10906));
        // This reads lbl[8]'s text, so it must come after the label loop has set it, as must the
        // two table names below.
        modGlobalFunctions::subNameAfter(cmbRechargeValidityType,
                                         modGlobalFunctions::funNameInGroup(modGlobalFunctions::funReaderName(lbl[8]->text()), res(11105)));
        modGlobalFunctions::subNameAfter(fxgRecharges, modGlobalFunctions::funTableName(lbl[53]->text(), 11112));
        modGlobalFunctions::subNameAfter(fxgServices, lbl[1]->text());
        // The label before the end increment names no tariff until the
        // service page is prepared ("Beyond ,  is billed every"), nor ever
        // without a post-paid tariff: the box says its tip until then.
        modGlobalFunctions::subNameAfter(dtpPostpaidSsEndIncr, dtpPostpaidSsEndIncr->toolTip());
        // Runs last, after every caption and tip on the page has been set.
        modGlobalFunctions::subNameControls(this, 11106, 11107);
    });
}
