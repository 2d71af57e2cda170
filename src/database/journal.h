#pragma once
// The event journal and the URL log.

#include <QString>

// True while the database is open; every caller guards database use with it.
extern bool blnDBOpen;

namespace modFunctionsDB {
// Stores the event when its level is not above intEventLevel; the label is cut
// to 200 characters. With -l the event is also written to the log file.
void subDBAddEvent(qint32 type, qint32 sessionId, qint32 cardId, const QString& clientLogin, qint32 incomeId,
                   const QString& label, qint32 level);
void subDBAddURL(qint32 sessionId, qint32 cardId, const QString& clientLogin, const QString& workstationName,
                 qint32 hWnd, const QString& title, const QString& url);
}  // namespace modFunctionsDB
