/*
 * Declares the record of adjustable constants with their default values and the one shared
 * instance, plus the functions that load and save the server half and the workstation half of a
 * record. The workstation half is also produced as a list of texts, which is the form used for the
 * push to workstations.
 */
#pragma once
// The "Constants" section in memory: 20 server values and the 21 workstation
// values pushed to every workstation.

#include <QString>
#include <QStringList>

struct clsConstRecord {
    // A qint16 holds at most 32767, so a port above that would not fit.
    qint16 cnxUdpPortServer = 4647;
    qint16 cnxUdpPortWksn = 4648;
    QString cnxBroardcastAdr = QStringLiteral("255.255.255.255");
    qint32 cnxMinSizeTmpFileStore = 50000;
    qint16 genScrCapCompressRatio = 90;
    QString genAdminLogon = QStringLiteral("admin");
    // This is the placeholder in an amount format that the formatter replaces with the currency
    // symbol. If a format lacks it, the placeholder is appended after a blank. If this value is
    // empty, the format is used exactly as written.
    QString genCurrencySymb = QStringLiteral("</currSymbol>");
    qint16 srvMaxSizeDbInfo = 30;
    qint16 srvMaxSizeDbWarn = 60;
    qint16 srvMaxSizeDbCrit = 120;
    qint16 srvHiddenLogoffTime = 5;
    QString srvCrdGenId = QStringLiteral("</crdNumber>");
    QString srvCrdGenCredit = QStringLiteral("</crdCredit>");
    QString srvCrdGenPrice = QStringLiteral("</crdPrice>");
    QString srvCrdGenLabel = QStringLiteral("</crdLabel>");
    QString srvCrdGenTitle = QStringLiteral("</crdPageTitle>");
    QString srvCrdGenHeader = QStringLiteral("</crdPageHeader>");
    QString srvCrdGenFooter = QStringLiteral("</crdPageFooter>");
    qint16 srvPrintPageWarn = 10;
    // This is the one float among the server values.
    float srvPrintMargin = 1.5f;
    qint16 srvHeartBeatCheck = 30;
    // These flags, and the similar ones below, hold 0 or 1 by default.
    qint16 srvGuiDispWksnNameInCompactView = 0;
    qint16 srvCrdKeepCredit = 1;
    qint16 srvCliKeepCredit = 1;
    qint16 srvConfirmPostpaidSessions = 0;
    qint16 srvHideCurrentCustomerUrl = 0;
    qint16 srvMaxNumWksns = 50;
    // Day fractions: 5/1440 of a day is 300 seconds, which formats as 00:05:00.
    double wksnSessionExpiryTime = 5.0 / 1440;
    double wksnActivateDelayTime = 2.0 / 1440;
    qint16 wksnMaxNumUseAtempts = 3;
    // This is one of the few qint32 fields, since 90000 is too large for a qint16.
    qint32 wksnCnxBootDelay = 90000;
    qint32 wksnCnxMinDelay = 2000;
    qint32 wksnStartDelay = 30;
    qint16 wksnMuteVolWhenBlocked = 1;
    qint16 wksnDisableSessCloseButton = 0;
    qint16 wksnHideAllStatusWin = 0;
    qint16 wksnHeartBeatCheck = 30;
    qint16 wksnCheckSamePcAsServer = 1;
    qint16 wksnRebootOnSessionEnd = 0;
    qint16 wksnShutdownDelay = 5;
    qint16 wksnRegistryFlushInterval = 30;
};

// This is the program-wide record, visible to every file that includes this header.
extern clsConstRecord conConstRecord;

namespace modGlobalFunctions {
void subGetConstServ(clsConstRecord& record);
void subGetConstWksn(clsConstRecord& record);
void subSetConstServ(clsConstRecord& record);
void subSetConstWksn(clsConstRecord& record);
// The 21 workstation fields as pushed, in push order.
QStringList funConstWksnPushFields(const clsConstRecord& record);
}  // namespace modGlobalFunctions
