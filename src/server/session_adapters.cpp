#include "server/session_adapters.h"

void SessionAdapters::note(qint32 session, const QString& mac) {
    if (mac.isEmpty()) return;
    kept_[session] = mac;
    while (kept_.size() > static_cast<size_t>(kMostKept)) kept_.erase(kept_.begin());
}

const QString* SessionAdapters::of(qint32 session) const {
    const auto it = kept_.find(session);
    return it == kept_.end() ? nullptr : &it->second;
}
