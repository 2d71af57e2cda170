/*
 * Turns the exception being handled into a number, description and source, then logs it and shows,
 * raises or only logs it. guardNamed reads the failure inside its catch block and reports it after
 * the block ends, through showFailure or funLogError.
 */
#include "core/app_error.h"

#include "core/disk_full.h"
#include "core/logger.h"
#include "core/messages.h"

#include <new>

namespace detail {
// Failures that are not AppError carry the numbers the program's users know
// from the platform: 7 out of memory, 5 for any other failure.
FailureInfo currentFailure() {
    try {
        // Rethrowing sorts the active exception by type; with no exception being handled, the
        // rethrow ends the program.
        throw;
    } catch (const AppError& e) {
        return {e.number, e.description, e.source};
    } catch (const std::bad_alloc&) {
        return {7, QStringLiteral("Out of memory"), appinfo::programName()};
    } catch (const std::exception& e) {
        return {5, QString::fromLocal8Bit(e.what()), appinfo::programName()};
    } catch (...) {
        return {5, QStringLiteral("Unknown failure"), appinfo::programName()};
    }
}

void showFailure(const FailureInfo& failure, const QString& procedureText, quint64 fullBefore) {
    // Logged first: the log's own disk may be the full one.
    modGlobalFunctions::funLogError(failure, procedureText, false, true);
    // When tellOperator returns false, message 44 is shown as usual.
    if (platform::noSpaceCount() != fullBefore && diskfull::tellOperator()) return;
    modMessageManager::funMsg(44, procedureText, QString(), QString());
}
}  // namespace detail

namespace modGlobalFunctions {
QString funLogError(const QString& procedureText, bool showFlag, bool quietFlag) {
    return funLogError(detail::currentFailure(), procedureText, showFlag, quietFlag);
}

bool logFailure(const FailureInfo& e, const QString& procedureText) {
    // A failure with number 5 and description "Unknown failure" under "frmMain.Form_LoadError"
    // gives "frmMain.Form_LoadError: #5 | Unknown failure | " followed by the program name.
    const QString line = procedureText + QStringLiteral(": #") + QString::number(e.number) + QStringLiteral(" | ") +
                         e.description + QStringLiteral(" | ") + e.source;
    subDebugTrace(line);
    return subWriteLog(line, QString());
}

QString funLogError(const FailureInfo& e, const QString& procedureText, bool showFlag, bool quietFlag) {
    logFailure(e, procedureText);
    if (showFlag) {
        modMessageManager::funMsg(44, procedureText, QString(), QString());
    } else if (!quietFlag) {
        // The show flag wins over the quiet flag; with neither flag set, the caller gets 4646 with
        // the procedure text as its source, so nested raising guards each log the failure once and
        // pass it on under their own text.
        throw AppError(kRaisedErrorNumber, e.description, procedureText);
    }
    return QString::number(e.number) + QStringLiteral(" - ") + e.description;
}
}  // namespace modGlobalFunctions
