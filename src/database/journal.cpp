#include "database/journal.h"

bool blnDBOpen = false;

namespace modFunctionsDB {
void subDBAddEvent(qint32, qint32, qint32, const QString&, qint32, const QString&, qint32) {}
void subDBAddURL(qint32, qint32, const QString&, const QString&, qint32, const QString&, const QString&) {}
}  // namespace modFunctionsDB
