/*
 * Lists the server and workstation constants as bindings between stored value names, fields of a
 * clsConstRecord and their defaults, all in the "Constants" section. The same lists drive loading,
 * saving and the field list pushed to workstations, so adding a value to one list changes all
 * three in step. The server procedures also load or save the workstation half, and every procedure
 * runs its body in a raising guard.
 */
#include "core/constants.h"

#include "core/app_error.h"
#include "core/constants_bindings.h"
#include "core/conversions.h"
#include "core/resources.h"

#include <QStringList>
#include <algorithm>

// The program's shared record of constants, filled by subGetConstServ or subGetConstWksn.
clsConstRecord conConstRecord;

namespace settingstore {

namespace {
const QString kConstants = QStringLiteral("Constants");
// Each number is bound with one of these two type codes, chosen per value in the lists below.
constexpr qint32 SZ = modINIFileFunctions::REG_SZ, DW = modINIFileFunctions::REG_DWORD;

Binding text(const char* name, QString& field, const char* byDefault) {
    return textValue(kConstants, QLatin1String(name), field, QLatin1String(byDefault));
}
Binding number(const char* name, qint32 code, qint16& field, qint32 byDefault) {
    return intValue(kConstants, QLatin1String(name), code, field, byDefault);
}
Binding number(const char* name, qint32 code, qint32& field, qint32 byDefault) {
    return intValue(kConstants, QLatin1String(name), code, field, byDefault);
}

// Both halves load, save and push in alphabetical order of the value names.
std::vector<Binding> alphabetical(std::vector<Binding> bindings) {
    // Names are compared without regard to case, so cnxBroardcastAdr, cnxMinSizeTmpFileStore and
    // cnxUdpPortServer come first, in that order. The sort is stable, so equal names keep the
    // order they are listed in.
    std::stable_sort(bindings.begin(), bindings.end(), [](const Binding& a, const Binding& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return bindings;
}
}  // namespace

// The server half; the record is bound by reference, so loading writes straight into its fields.
std::vector<Binding> constantServerBindings(clsConstRecord& r) {
    return alphabetical({
        number("srvMaxSizeDbInfo", SZ, r.srvMaxSizeDbInfo, 30),
        number("srvMaxSizeDbWarn", SZ, r.srvMaxSizeDbWarn, 60),
        number("srvMaxSizeDbCrit", SZ, r.srvMaxSizeDbCrit, 120),
        number("srvHiddenLogoffTime", SZ, r.srvHiddenLogoffTime, 5),
        text("srvCrdGenId", r.srvCrdGenId, "</crdNumber>"),
        text("srvCrdGenCredit", r.srvCrdGenCredit, "</crdCredit>"),
        text("srvCrdGenPrice", r.srvCrdGenPrice, "</crdPrice>"),
        text("srvCrdGenLabel", r.srvCrdGenLabel, "</crdLabel>"),
        text("srvCrdGenTitle", r.srvCrdGenTitle, "</crdPageTitle>"),
        text("srvCrdGenHeader", r.srvCrdGenHeader, "</crdPageHeader>"),
        text("srvCrdGenFooter", r.srvCrdGenFooter, "</crdPageFooter>"),
        number("srvPrintPageWarn", SZ, r.srvPrintPageWarn, 10),
        singleValue(kConstants, QStringLiteral("srvPrintMargin"), r.srvPrintMargin, 1.5f),
        number("srvHeartBeatCheck", SZ, r.srvHeartBeatCheck, 30),
        number("srvGuiDispWksnNameInCompactView", DW, r.srvGuiDispWksnNameInCompactView, 0),
        number("srvCrdKeepCredit", DW, r.srvCrdKeepCredit, 1),
        number("srvCliKeepCredit", DW, r.srvCliKeepCredit, 1),
        number("srvConfirmPostpaidSessions", DW, r.srvConfirmPostpaidSessions, 0),
        number("srvHideCurrentCustomerUrl", DW, r.srvHideCurrentCustomerUrl, 0),
        number("srvMaxNumWksns", SZ, r.srvMaxNumWksns, 50).then([&r] {
            // The action handed to then lowers any count above 150 to 150.
            if (r.srvMaxNumWksns > 150) r.srvMaxNumWksns = 150;
        }),
    });
}

std::vector<Binding> constantWorkstationBindings(clsConstRecord& r) {
    return alphabetical({
        number("cnxUdpPortServer", SZ, r.cnxUdpPortServer, 4647),
        number("cnxUdpPortWksn", SZ, r.cnxUdpPortWksn, 4648),
        text("cnxBroardcastAdr", r.cnxBroardcastAdr, "255.255.255.255"),
        number("cnxMinSizeTmpFileStore", SZ, r.cnxMinSizeTmpFileStore, 50000),
        number("genScrCapCompressRatio", SZ, r.genScrCapCompressRatio, 90),
        text("genAdminLogon", r.genAdminLogon, "admin"),
        text("genCurrencySymb", r.genCurrencySymb, "</currSymbol>"),
        minutesValue(kConstants, QStringLiteral("wksnSessionExpiryTime"), r.wksnSessionExpiryTime, 5),
        minutesValue(kConstants, QStringLiteral("wksnActivateDelayTime"), r.wksnActivateDelayTime, 2),
        number("wksnMaxNumUseAtempts", SZ, r.wksnMaxNumUseAtempts, 3),
        number("wksnCnxBootDelay", SZ, r.wksnCnxBootDelay, 90000),
        number("wksnCnxMinDelay", SZ, r.wksnCnxMinDelay, 2000),
        number("wksnStartDelay", SZ, r.wksnStartDelay, 30),
        number("wksnMuteVolWhenBlocked", DW, r.wksnMuteVolWhenBlocked, 1),
        number("wksnDisableSessCloseButton", DW, r.wksnDisableSessCloseButton, 0),
        number("wksnHideAllStatusWin", DW, r.wksnHideAllStatusWin, 0),
        number("wksnHeartBeatCheck", SZ, r.wksnHeartBeatCheck, 30),
        number("wksnCheckSamePcAsServer", DW, r.wksnCheckSamePcAsServer, 1),
        number("wksnRebootOnSessionEnd", DW, r.wksnRebootOnSessionEnd, 0),
        number("wksnShutdownDelay", SZ, r.wksnShutdownDelay, 5),
        number("wksnRegistryFlushInterval", SZ, r.wksnRegistryFlushInterval, 30),
    });
}

}  // namespace settingstore

namespace modGlobalFunctions {

// Loads the server half, then the workstation half. A failure in subGetConstWksn is logged and
// raised as 4646 under its own text; this guard catches it, logs it again under its own text and
// raises 4646 again to the caller.
void subGetConstServ(clsConstRecord& record) {
    guardRaise(QStringLiteral("modGlobalFunctions.subGetConstServError"), [&] {
        settingstore::load(resources::registryName(), settingstore::constantServerBindings(record));
        subGetConstWksn(record);
    });
}

// Loads only the workstation half, as the server procedure's second step or on its own.
void subGetConstWksn(clsConstRecord& record) {
    guardRaise(QStringLiteral("modGlobalFunctions.subGetConstWksnError"), [&] {
        settingstore::load(resources::registryName(), settingstore::constantWorkstationBindings(record));
    });
}

// Saves in the same order as loading: the server half first, then the workstation half through
// subSetConstWksn.
void subSetConstServ(clsConstRecord& record) {
    guardRaise(QStringLiteral("modGlobalFunctions.subSetConstServError"), [&] {
        settingstore::save(resources::registryName(), settingstore::constantServerBindings(record));
        subSetConstWksn(record);
    });
}

void subSetConstWksn(clsConstRecord& record) {
    guardRaise(QStringLiteral("modGlobalFunctions.subSetConstWksnError"), [&] {
        settingstore::save(resources::registryName(), settingstore::constantWorkstationBindings(record));
    });
}

// The bindings take non-const references, so they are built over a copy and the caller's record
// stays as it is. There is one field for each of the 21 workstation values, in binding order.
QStringList funConstWksnPushFields(const clsConstRecord& record) {
    // The push order is the alphabetical order of the value names; the two
    // durations go as day-number text, not as the minutes stored.
    clsConstRecord copy = record;
    QStringList fields;
    for (const auto& b : settingstore::constantWorkstationBindings(copy)) {
        // Minute values keep a pointer to a double as their target, and funDblToStr turns that
        // value into text; every other binding goes through storedText with an empty section.
        fields << (b.kind == settingstore::Kind::Minutes ? funDblToStr(*std::get<double*>(b.target))
                                                         : settingstore::storedText(QString(), b));
    }
    return fields;
}

}  // namespace modGlobalFunctions
