#pragma once
// The adapter address each session's workstation reported as it opened or
// last resumed it (or, where it reported none then, first reported after
// the open), kept with the session in the database file (a table of the
// program's own, beside the counts: src/database/session_counts.h), so that
// after a restart as before it a resume from another adapter, or from none,
// is not that workstation's, whatever computer name it gives. A session of
// a version that did not keep them has none known.

#include <QString>
#include <optional>

namespace sessionadapters {
// The session's workstation took it (opened or resumed it) reporting `mac`
// (none: none is kept, also where a row of that number had one).
void took(qint32 session, const QString& mac);
// The workstation holding the session reported `mac` after it took it:
// taken as the session's adapter where none is kept.
void reported(qint32 session, const QString& mac);
// The adapter known for the session.
std::optional<QString> of(qint32 session);
}  // namespace sessionadapters
