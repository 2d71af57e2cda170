#include "server/known_workstations.h"

#include "core/app_error.h"
#include "core/conversions.h"
#include "core/logger.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "core/workstation.h"
#include "database/schema.h"
#include "server/chat_history.h"
#include "server/link_send.h"
#include "server/protocol.h"

#include <algorithm>
#include <cctype>

namespace knownworkstations {
namespace {
// The stored form has no escaping: a "#" in a reported name or address
// would shift every later field, so it is stored as "_".
QString storable(QString text) { return text.replace(u'#', u'_'); }

bool fullWarned = false;
}  // namespace

bool isMacAddress(const QString& text) {
    if (text.size() != 12 && text.size() != 17) return false;
    const bool separated = text.size() == 17;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (separated && i % 3 == 2) {
            if (c != text.at(2) || (c != u':' && c != u'-')) return false;
        } else if (c.unicode() > 0x7F || !std::isxdigit(c.unicode())) {
            return false;
        }
    }
    return true;
}

QString storedText() {
    QStringList parts;
    for (const auto& e : colKnownWorkstations) {
        parts << storable(e.item->MacAddress) << storable(e.item->WorkstationName)
              << modGlobalFunctions::funDblToStr(e.item->DateLastConnection);
    }
    return parts.join(u'#');
}

void subLoadKnownWorkstations() {
    colKnownWorkstations.clear();
    const QStringList& f = arrMacAddresses;
    const auto connectedNow = [](const QString& mac) {
        for (const auto& e : colWorkstations)
            if (e.item->ComputerMacAddress == mac) return true;
        return false;
    };
    for (qsizetype i = 0, triples = 0; i + 2 < f.size() && triples < lngWorkstationCount; i += 3, ++triples)
        modFunctions::subUpdateWksnList(f.at(i), f.at(i + 1), modGlobalFunctions::funStrToDbl(f.at(i + 2)),
                                        connectedNow(f.at(i)), false);
}
}  // namespace knownworkstations

namespace modFunctions {

void subUpdateWksnList(const QString& macAddress, const QString& reportedName, double dateLastConnection,
                       bool connected, bool save) {
    guardRaise(QStringLiteral("modFunctions.subUpdateWksnListError"), [&] {
        if (!knownworkstations::isMacAddress(macAddress)) return;
        // As long as the journals keep a workstation's name: the list is
        // written into the settings hive at every report.
        const QString workstationName =
            dbschema::fitted(QStringLiteral("journ_sessions"), QStringLiteral("workstation_name"), reportedName);
        if (auto entry = colKnownWorkstations.item(macAddress)) {
            entry->DateLastConnection = dateLastConnection;
            entry->WorkstationName = workstationName;
            entry->CurrentlyConnected = connected;
            // An address the workstation no longer uses (same name, not
            // connected) gives its place up.
            for (int i = colKnownWorkstations.count(); i >= 1; --i) {
                const auto& e = colKnownWorkstations.at(i);
                if (e->WorkstationName == workstationName && !e->CurrentlyConnected) colKnownWorkstations.removeAt(i);
            }
        } else {
            bool room = colKnownWorkstations.count() < lngWorkstationCount;
            if (!room) {
                // Replace the oldest entry that is not connected; when every
                // other entry is connected or newer there is no place for it.
                double candidateDate = dateLastConnection;
                int candidate = 0;
                for (int i = 1; i <= colKnownWorkstations.count(); ++i) {
                    const auto& e = colKnownWorkstations.at(i);
                    if (!e->CurrentlyConnected && e->DateLastConnection < candidateDate) {
                        candidateDate = e->DateLastConnection;
                        candidate = i;
                    }
                }
                if (candidate > 0) {
                    colKnownWorkstations.removeAt(candidate);
                    room = true;
                } else if (!knownworkstations::fullWarned) {
                    // The program's own notice, once a run (once written),
                    // whichever workstation's report found the list full.
                    knownworkstations::fullWarned = modGlobalFunctions::subWriteOwnLog(
                        QStringLiteral("modFunctions.subUpdateWksnList: the known-workstation list is full; ") +
                        QStringLiteral("address not added: ") + macAddress);
                }
            }
            if (room) {
                auto entry = std::make_shared<clsMacAddress>();
                entry->MacAddress = macAddress;
                entry->WorkstationName = workstationName;
                entry->DateLastConnection = dateLastConnection;
                entry->CurrentlyConnected = connected;
                colKnownWorkstations.add(macAddress, entry);
            }
        }

        if (save) {
            // Every workstation's report rewrites it: a crowd reconnecting at
            // once would hold the program up for a save each (with a flush to
            // the disk), so the saves of half a second go out as one.
            const QString text = knownworkstations::storedText();
            regsettings::setSoon(resources::registryName(), QStringLiteral("Workstations"),
                                 QStringLiteral("Mac Addresses"), text);
            arrMacAddresses = text.isEmpty() ? QStringList() : text.split(u'#');
        }

        // Stable bubble sort by lower-cased name, after the save: the stored
        // text keeps the order before this sort.
        const int n = colKnownWorkstations.count();
        if (n > 1) {
            std::vector<KeyedCollection<clsMacAddress>::Entry> items(colKnownWorkstations.begin(),
                                                                     colKnownWorkstations.end());
            std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
                return a.item->WorkstationName.toLower() < b.item->WorkstationName.toLower();
            });
            colKnownWorkstations.clear();
            for (auto& e : items) colKnownWorkstations.add(e.key, e.item);
        }
    });
}

std::shared_ptr<clsWorkstation> funFindWorkstationByMac(const clsMacAddress& entry) {
    return guardRaise(QStringLiteral("modFunctions.funFindWorkstationByMacError"), [&] {
        for (const auto& e : colWorkstations)
            if (e.item->ComputerMacAddress == entry.MacAddress) return e.item;
        auto result = std::make_shared<clsWorkstation>();
        result->ComputerMacAddress = entry.MacAddress;
        result->WorkstationName = entry.WorkstationName;
        return result;
    });
}

void subWorkstationChat(clsWorkstation& workstation, const QString& text) {
    guardRaise(QStringLiteral("modFunctions.subWorkstationChatError"), [&] {
        if (text.isEmpty()) return;
        QString clean = text;
        clean.remove(QLatin1String(protocol::kEndTag));
        chathistory::add(workstation, objCurrentUser.login, clean);
        modGlobalFunctions::funSendData(workstation.Cnx, protocol::encode(protocol::out::ChatMessage, {clean}), true);
    });
}

}  // namespace modFunctions
