#include "server/url_log.h"

#include "core/app_error.h"
#include "core/logger.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "server/connection_log.h"
#include "server/protocol.h"
#include "server/server_hooks.h"
#include "server/traffic_boxes.h"

#include <optional>

namespace {
// The window handle of a report that can be read: three fields, a 32-bit
// handle, an address (a split payload drops an empty last field).
std::optional<qint32> readableHandle(const QStringList& fields) {
    if (fields.size() < 3 || fields.at(2).isEmpty()) return std::nullopt;
    try {
        return protocol::readInt32(fields.at(0));
    } catch (const AppError&) {
        return std::nullopt;
    }
}
}  // namespace

namespace modFunctions {

void subProcessURL(clsWorkstation& workstation, const QStringList& fields) {
    // A report that cannot be read is the workstation's fault, not the
    // log's: it is refused alone, and the café's URL log stays on.
    const auto refused = [&](const QString& why, const QString& what) {
        modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subProcessURL: ") + connectionlog::named(workstation) +
                                        why + modGlobalFunctions::funLogText(what));
    };
    const std::optional<qint32> hWnd = readableHandle(fields);
    if (!hWnd) {
        refused(QStringLiteral(" sent a visited page that cannot be read; not kept: "),
                fields.join(QLatin1String(protocol::kSeparator)));
        return;
    }
    const bool ok = guardLog(QStringLiteral("modFunctions.subProcessURLError"), [&] {
        const QString& title = fields.at(1);
        const QString& url = fields.at(2);
        const auto kept = [](const QString& text) {
            return text.size() <= kKeptPageChars ? text : text.left(kKeptPageChars) + QStringLiteral("…");
        };
        workstation.LastVisitedTitle = title.isEmpty() ? funLoadResString(10693) : kept(title);
        workstation.LastVisitedURL = kept(url);
        if (intLogURLs != 1) return true;
        // The log keeps no page without its workstation's name.
        if (workstation.WorkstationName.isEmpty())
            refused(QStringLiteral(" has not named itself; visited page not logged: "), url);
        else
            serverHooks().addURL(workstation.SessionID, workstation.CurrentCard->ID, workstation.CurrentClient->login,
                                 workstation.WorkstationName, *hWnd, title, url);
        return true;
    });
    // The log itself failed: switched off for the rest of the run, told once.
    if (ok || intLogURLs != 1) return;
    intLogURLs = 0;
    // Shown through the queue, as every box a workstation's traffic raises.
    trafficboxes::post(1, guard(QStringLiteral("modFunctions.subProcessURLError"), LogMode::LogOnly,
                                [] { return funLoadResString(11029); }));
}

}  // namespace modFunctions
