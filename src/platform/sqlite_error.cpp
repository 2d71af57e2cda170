/*
 * Maps SQLite result codes to the program's engine numbers and throws them as AppError with source
 * sqlite; both raise overloads always throw.
 */
#include "platform/sqlite_error.h"

#include "platform/error.h"
#include "platform/no_space.h"

#include <sqlite3.h>

namespace sqlite {

namespace {
const QString kSource = QStringLiteral("sqlite");
}

qint32 engineNumber(int resultCode, const QString& message) {
    // The low byte is the primary code: SQLITE_CONSTRAINT_UNIQUE (2067) & 0xff gives 19,
    // SQLITE_CONSTRAINT.
    switch (resultCode & 0xff) {
    case SQLITE_NOTADB:
        return kErrBadPassword;
    case SQLITE_CONSTRAINT:
        // The constraint kind is read from the message text; other wording falls through to the
        // generic number.
        if (message.contains(QLatin1String("UNIQUE")) || message.contains(QLatin1String("PRIMARY KEY")))
            return kErrDuplicateKey;
        if (message.contains(QLatin1String("NOT NULL"))) return kErrRequired;
        if (message.contains(QLatin1String("CHECK"))) return kErrZeroLength;
        break;
    case SQLITE_ERROR:
        if (message.startsWith(QLatin1String("no such table")) || message.startsWith(QLatin1String("no such column")) ||
            message.startsWith(QLatin1String("no such index")))
            return kErrObjectMissing;
        break;
    default:
        break;
    }
    // Example: SQLITE_BUSY (5) gives 30005.
    return kOtherEngineErrorBase + (resultCode & 0xff);
}

void raise(sqlite3* db, int resultCode, const QString& context) {
    if ((resultCode & 0xff) == SQLITE_FULL) {
        // A full disk is noted with the connection's main file, or with context when there is no
        // connection.
        const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
        platform::noteNoSpace(file ? QString::fromUtf8(file) : context);
    }
    // Without a connection only the generic text for the code exists.
    QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(resultCode));
    const qint32 number = engineNumber(resultCode, message);
    if (number == kErrBadPassword) message = QStringLiteral("Not a valid password.");
    if (!context.isEmpty()) message += QStringLiteral(" (") + context + u')';
    throw AppError(number, message, kSource);
}

void raise(qint32 number, const QString& description) { throw AppError(number, description, kSource); }

}  // namespace sqlite
