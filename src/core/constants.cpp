#include "core/constants.h"

#include "core/app_error.h"
#include "core/conversions.h"

#include <QStringList>

clsConstRecord conConstRecord;

namespace modGlobalFunctions {
void subGetConstServ(clsConstRecord& record) { subGetConstWksn(record); }
void subGetConstWksn(clsConstRecord&) {}
void subSetConstServ(clsConstRecord& record) { subSetConstWksn(record); }
void subSetConstWksn(clsConstRecord&) {}
QStringList funConstWksnPushFields(const clsConstRecord& r) {
    return {r.cnxBroardcastAdr, QString::number(r.cnxMinSizeTmpFileStore), QString::number(r.cnxUdpPortServer),
            QString::number(r.cnxUdpPortWksn), r.genAdminLogon, r.genCurrencySymb,
            QString::number(r.genScrCapCompressRatio), funDblToStr(r.wksnActivateDelayTime),
            QString::number(r.wksnCheckSamePcAsServer), QString::number(r.wksnCnxBootDelay),
            QString::number(r.wksnCnxMinDelay), QString::number(r.wksnDisableSessCloseButton),
            QString::number(r.wksnHeartBeatCheck), QString::number(r.wksnHideAllStatusWin),
            QString::number(r.wksnMaxNumUseAtempts), QString::number(r.wksnMuteVolWhenBlocked),
            QString::number(r.wksnRebootOnSessionEnd), QString::number(r.wksnRegistryFlushInterval),
            funDblToStr(r.wksnSessionExpiryTime), QString::number(r.wksnShutdownDelay),
            QString::number(r.wksnStartDelay)};
}
}  // namespace modGlobalFunctions
