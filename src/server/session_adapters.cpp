/*
 * Stores and reads the adapter address kept with a session through sessioncounts, doing nothing
 * while the database is closed; took passes true and reported passes false.
 */
#include "server/session_adapters.h"

#include "core/adapter_address.h"
#include "database/journal.h"
#include "database/session_counts.h"

namespace sessionadapters {

void took(qint32 session, const QString& mac) {
    if (session > 0 && blnDBOpen) sessioncounts::noteAdapter(session, mac, true);
}

void reported(qint32 session, const QString& mac) {
    // An empty report is ignored here, unlike took, which passes an empty mac on.
    if (session > 0 && !mac.isEmpty() && blnDBOpen) sessioncounts::noteAdapter(session, mac, false);
}

std::optional<QString> of(qint32 session) {
    if (!blnDBOpen) return std::nullopt;
    // An earlier version kept the adapter as the workstation wrote it.
    const std::optional<QString> kept = sessioncounts::adapterOf(session);
    if (!kept) return kept;
    // The stored text is put in canonical form on every read.
    return adapteraddress::canonical(*kept);
}

}  // namespace sessionadapters
