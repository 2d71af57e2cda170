/*
 * Keeps passing status-bar notices in a map from key to deadline. show replaces the bar message
 * under a key and then records or clears its deadline. passes reads the map, and expire, called on
 * each tick, removes the bar messages whose deadline has been reached.
 */
#include "server/passing_notices.h"

#include "core/clock.h"
#include "core/statusbar.h"

#include <QHash>

namespace passingnotices {

namespace {
// The keys of the notices that pass, and until when (monotonic ms).
QHash<QString, qint64>& until() {
    static QHash<QString, qint64> u;
    return u;
}
}  // namespace

void show(const QString& key, const QString& text, qint16 image, bool passes) {
    modFunctions::subStatusBarMessageRemove(key);
    modFunctions::funStatusBarMessageAdd(text, image, key);
    // A notice that stays is dropped from the map, so expire never takes it away.
    if (passes) until().insert(key, appclock::monotonicMs() + kShownMs);
    else until().remove(key);
}

bool passes(const QString& key) { return until().contains(key); }

void expire() {
    const qint64 now = appclock::monotonicMs();
    for (auto it = until().begin(); it != until().end();) {
        if (it.value() > now) {
            ++it;
            continue;
        }
        modFunctions::subStatusBarMessageRemove(it.key());
        it = until().erase(it);
    }
}

}  // namespace passingnotices
