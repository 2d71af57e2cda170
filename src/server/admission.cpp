/*
 * Builds the configuration block a newly accepted workstation receives and pushes it to that
 * workstation. funWorkstationAdd gives the record its defaults, puts it in colWorkstations, lets
 * pending events run and hands it to funWorkstationInit. That sends the block from
 * configurationMessages in one send, then the files the settings select, then ActivateWksn when
 * asked. The block and the file list are read from global settings, the current user and the
 * tariffs from serverHooks at the moment of the push.
 */
#include "server/admission.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/logger.h"
#include "core/settings.h"
#include "core/user.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "server/link_send.h"
#include "server/protocol.h"
#include "server/server_hooks.h"

#include <QCoreApplication>

namespace {
using namespace protocol;
using modGlobalFunctions::funDblToStr;
using modGlobalFunctions::funSngToStr;

QString num(qint64 v) { return QString::number(v); }

// Lets pending events run. What the admission writes counts against its
// connection (a scope at this event-loop level), but what the handlers and
// timers that run meanwhile write is not the connection's: a flood of
// connections held back the state tick's lines (its failures, the events of
// ending sessions) with its own spent share.
void letEventsRun() {
    const logbudget::Own notTheConnections;
    QCoreApplication::processEvents();
}

// One file to push: kind is the code passed to sendFile, path points to the setting that is read
// when the push runs, and wanted is whether the settings select it.
struct PushFile {
    qint32 kind;
    const QString* path;
    bool wanted;
};
}  // namespace

namespace configpush {

qint32 serverVersion() {
    // Version 1.9.300 gives 1*1000000 + 9*1000 + 300 = 1009300; minor and patch must each stay
    // below 1000, or two versions could map to the same number or compare out of order.
    return RORIZARUR_VERSION_MAJOR * 1000000 + RORIZARUR_VERSION_MINOR * 1000 + RORIZARUR_VERSION_PATCH;
}

QVector<PostPaidTariff> postPaidTariffs(qint16 postPaidMode) {
    // Mode 1 takes every post-paid recharge ordered by time; any other mode keeps only those with
    // a positive usage_order and sorts them by it.
    const QString sql = postPaidMode == 1
                            ? QStringLiteral("SELECT time, price FROM recharges WHERE type_postpaid_ss <> 0 ORDER BY time")
                            : QStringLiteral("SELECT time, price FROM recharges WHERE type_postpaid_ss <> 0 "
                                             "AND usage_order > 0 ORDER BY usage_order");
    dbdetail::requireOpen(rsRecharges);
    QVector<PostPaidTariff> tariffs;
    auto s = dbMain.cached(sql);
    while (s->next()) tariffs.append({s->real(0), static_cast<float>(s->real(1))});
    return tariffs;
}

QByteArray configurationMessages() {
    const QVector<PostPaidTariff> tariffs = serverHooks().postPaidTariffs(intPostPaidMode);
    QStringList recharges;
    // Each tariff adds two fields, time then price, so two tariffs give four fields and none gives
    // an empty list.
    for (const auto& t : tariffs) recharges << funDblToStr(t.time) << funSngToStr(t.price);

    // The language suffix: "Interface Language" is the program name and a
    // suffix; a shorter value has none.
    const QString programName = appinfo::programName();
    // Only the lengths are compared, not the prefix: a program name of 3 characters and a setting
    // "XYZab" give "ab", and a setting of 3 characters or fewer gives an empty suffix.
    const QString suffix =
        strInterfaceLanguage.size() > programName.size() ? strInterfaceLanguage.mid(programName.size()) : QString();

    QByteArray m;
    m.reserve(4096);
    m += encode(out::AppVersion, {num(serverVersion())});
    m += encode(out::ServerDate, {funDblToStr(appclock::nowDay())});
    m += encode(out::CurrencySymbol, {strMonetarySymbol, strMonetaryFormat});
    m += encode(out::RatioDisconCon, {num(intRatioDisconnected)});
    m += encode(out::OffPeakParams, {num(intRatioOffPeak), funDblToStr(dblOffPeakStop), funDblToStr(dblOffPeakStart)});
    m += encode(out::WksnMsgOptions, {num(intCrdMsgActive), num(intCrdMsgDelay1), num(intCrdMsgDelay2),
                                      num(intSelfServMsgActive), funSngToStr(sngSelfServMsgBalanceDelta)});
    m += encode(out::ForceConnected, {num(intStartForceConnected)});
    // Self service is reported off whenever no tariff exists, whatever the setting says.
    m += encode(out::ActivateSelfServ, {tariffs.isEmpty() ? QStringLiteral("0") : num(intActivateSelfService)});
    m += encode(out::ActivateCards, {num(intActivateCards)});
    m += encode(out::ActivateClients, {num(intActivateClients)});
    m += encode(out::PasswordAdmin, {strAdminPassword});
    // The manager's login and password are added only when the current user has AccessUnblock, so
    // the block differs by this one message.
    if (objCurrentUser.AccessUnblock) m += encode(out::PasswordMangr, {objCurrentUser.login, objCurrentUser.Passwd});
    m += encode(out::HideCardNum, {num(intHideCardNumber)});
    m += encode(out::SessBatchStart, {num(intBatchStartEnabled)});
    m += encode(out::SessBatchEnd, {num(intBatchEndEnabled)});
    m += encode(out::SessBatchStyle, {num(intBatchWindowStyle)});
    m += encode(out::EnablePause, {num(intEnablePause)});
    m += encode(out::WksnDefaultState, {num(intDefaultState)});
    m += encode(out::WksnDefaultMode, {num(intDefaultMode)});
    m += encode(out::UsageDefault, {num(intUsageDefault)});
    m += encode(out::DefaultLanguage, {suffix, num(intInterfaceLanguageCharset)});
    m += encode(out::MsgLogoFilesType, {num(intModifyMsgLogoFiles)});
    m += encode(out::KilledApps, {num(intForbidIE), num(intForbidMozilla), num(intForbidNetscape), num(intForbidOE),
                                  arrForbiddenApps.join(u'*')});
    m += encode(out::SEssionCleanup, {num(intCleanupAlignIcons), num(intCleanupDocHistory), num(intCleanupBackground),
                                      num(intCleanupIEHomePage), num(intCleanupIESettings), strCleanupIEHomePagePath,
                                      num(intCleanupIMSettings)});
    m += encode(out::PostPaidMode, {num(intPostPaidMode), funDblToStr(dblPostPaidBaseTimeIncrement),
                                    funDblToStr(dblPostPaidMinBilledTime), num(intPostPaidSubMode),
                                    funDblToStr(dblPostPaidEndTimeIncrement)});
    // The recharges use the terminated form, which also carries an empty list.
    m += encodeTerminated(out::DefaultRecharges, recharges);
    m += encode(out::KorvexConstants, modGlobalFunctions::funConstWksnPushFields(conConstRecord));
    return m;
}

}  // namespace configpush

namespace modFunctions {

bool funWorkstationAdd(const std::shared_ptr<clsWorkstation>& workstation) {
    return guardRaise(QStringLiteral("modFunctions.funWorkstationAddError"), [&] {
        workstation->ConnectionForced = intStartForceConnected;
        workstation->AllowGroupControl = true;
        workstation->ChatHistory = QStringList{QString()};
        workstation->Status = 1;
        // The workstation goes into the collection before the yield and the push, so handlers that
        // run meanwhile already find it by its key.
        colWorkstations.add(workstation->Key, workstation);
        letEventsRun();
        return funWorkstationInit(*workstation, false);
    });
}

bool funWorkstationInit(clsWorkstation& workstation, bool activate) {
    return guardRaise(QStringLiteral("modFunctions.funWorkstationInitError"), [&] {
        // A failed configuration send ends the push before any file or activation is sent.
        if (!modGlobalFunctions::funSendData(workstation.Cnx, configpush::configurationMessages(), false)) return false;
        letEventsRun();

        const bool msgFiles = intModifyMsgLogoFiles == 1;
        // Files are sent in the order of this array, not in the order of their kind codes.
        const PushFile files[] = {
            {1, &strMsgPathBlocked, msgFiles},        {0, &strMsgPathIntro, msgFiles},
            {5, &strLogoPath, msgFiles},              {2, &strMsgPathNoCredit, msgFiles},
            {3, &strMsgPathSessionEnd, msgFiles},     {4, &strMsgPathSessionPaused, msgFiles},
            {7, &strCleanupBackgroundPath, intCleanupBackground == 1},
            {9, &strBatchStartPath, intBatchStartEnabled == 1},
            {10, &strBatchEndPath, intBatchEndEnabled == 1},
        };
        for (const PushFile& f : files) {
            if (!f.wanted) continue;
            using filetransfer::Outcome;
            const Outcome outcome = filetransfer::sendFile(workstation.Cnx, *f.path, f.kind, true);
            // A missing or unsendable file is the café's to fix; the
            // workstation stays connected with the files that exist.
            if (outcome == Outcome::NotConnected) return false;
            // Events run only after a file was actually sent; skipped or missing files move
            // straight on.
            if (outcome == Outcome::Sent) letEventsRun();
        }
        // The result of the activation send is not checked, so the function returns true even if
        // this last send fails.
        if (activate)
            modGlobalFunctions::funSendData(workstation.Cnx, encode(out::ActivateWksn), false);
        return true;
    });
}

}  // namespace modFunctions
