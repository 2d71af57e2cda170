#pragma once
// Notices the server puts in the status bar that pass: shown for a while
// (what became of something the operator gave, a session that moved), then
// taken away by the state tick. One that stays is shown until it is
// replaced or removed.

#include <QString>
#include <QtGlobal>

namespace passingnotices {
// How long a passing notice is shown.
inline constexpr qint64 kShownMs = 10 * 60 * 1000;
// Shows `text` under `key`, in place of what was there: for kShownMs when
// `passes`, else until it is replaced or removed.
void show(const QString& key, const QString& text, qint16 image, bool passes);
// Whether the notice under `key` passes (shown, and not one that stays).
bool passes(const QString& key);
// The tick: the notices whose time is up go.
void expire();
}  // namespace passingnotices
