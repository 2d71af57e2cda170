#include "core/app_error.h"

#include "core/logger.h"
#include "core/messages.h"

#include <new>

namespace {
struct Pending {
    qint32 number = 0;
    QString description;
    QString source;
};

// The pending error is the exception being handled.
Pending readPending() {
    try {
        throw;
    } catch (const AppError& e) {
        return {e.number, e.description, e.source};
    } catch (const std::bad_alloc&) {
        return {7, QStringLiteral("Out of memory"), QStringLiteral("rorizarur")};
    } catch (const std::exception& e) {
        return {5, QString::fromLocal8Bit(e.what()), QStringLiteral("rorizarur")};
    } catch (...) {
        return {5, QStringLiteral("Unknown failure"), QStringLiteral("rorizarur")};
    }
}
}  // namespace

namespace modGlobalFunctions {
QString funLogError(const QString& procedureText, bool showFlag, bool quietFlag) {
    const Pending e = readPending();
    const QString line = procedureText + QStringLiteral(": #") + QString::number(e.number) + QStringLiteral(" | ") +
                         e.description + QStringLiteral(" | ") + e.source;
    subDebugTrace(line);
    subWriteLog(line, QString());
    if (showFlag) {
        modMessageManager::funMsg(44, procedureText, QString(), QString());
    } else if (!quietFlag) {
        throw AppError(kRaisedErrorNumber, e.description, procedureText);
    }
    return QString::number(e.number) + QStringLiteral(" - ") + e.description;
}
}  // namespace modGlobalFunctions

namespace detail {
void logPending(const QString& procedureText, LogMode mode) {
    modGlobalFunctions::funLogError(procedureText, mode == LogMode::Show, mode == LogMode::LogOnly);
}
}  // namespace detail
