#include "server/url_log.h"

#include "core/app_error.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "server/protocol.h"
#include "server/server_hooks.h"
#include "server/traffic_boxes.h"

namespace modFunctions {

void subProcessURL(clsWorkstation& workstation, const QStringList& fields) {
    const bool ok = guardLog(QStringLiteral("modFunctions.subProcessURLError"), [&] {
        if (fields.size() < 3) throw AppError(9, QStringLiteral("Subscript out of range"));
        const qint32 hWnd = protocol::readInt32(fields.at(0));
        const QString& title = fields.at(1);
        const QString& url = fields.at(2);
        workstation.LastVisitedTitle = title.isEmpty() ? funLoadResString(10693) : title;
        workstation.LastVisitedURL = url;
        if (intLogURLs == 1)
            serverHooks().addURL(workstation.SessionID, workstation.CurrentCard->ID, workstation.CurrentClient->login,
                                 workstation.WorkstationName, hWnd, title, url);
        return true;
    });
    if (ok) return;
    intLogURLs = 0;
    // Shown through the queue: a workstation sending bad reports must not
    // stack one modal box per report.
    trafficboxes::post(1, guard(QStringLiteral("modFunctions.subProcessURLError"), LogMode::LogOnly,
                                [] { return funLoadResString(11029); }));
}

}  // namespace modFunctions
