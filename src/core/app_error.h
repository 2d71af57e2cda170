#pragma once
// The guard that every handler and module procedure runs its body in, and
// the logger of the program's one exception type (AppError, platform/error.h).
//
// A procedure names its failure text ("frmMain.Form_LoadError") and one of the
// three logger modes; the guard catches whatever the body throws, logs it with
// the logger and then shows message 44 (the full disk's box instead, when the
// body failed for lack of room: core/disk_full.h), raises error 4646 to the
// caller, or only logs. The report is made after the catch block has ended, so a message
// box (and the event loop it runs) never runs inside an exception handler.

#include "platform/error.h"
#include "platform/no_space.h"

#include <QString>
#include <type_traits>
#include <utility>

// Number passed to the caller by the raise mode of the logger.
inline constexpr qint32 kRaisedErrorNumber = 4646;

enum class LogMode {
    Show,     // log, then show message 44 and carry on
    Raise,    // log, then throw AppError(4646, description, procedure text)
    LogOnly,  // log and carry on
};

// A failure as the logger reads it: number, description and source.
struct FailureInfo {
    qint32 number = 0;
    QString description;
    QString source;
};

namespace modGlobalFunctions {
// Reports the pending error (the exception being handled: call it only from a
// catch block; guard() is the usual way). Show flag / quiet flag select the
// mode. Returns the number, " - " and the description.
QString funLogError(const QString& procedureText, bool showFlag, bool quietFlag);
// The same for a failure already read.
QString funLogError(const FailureInfo& failure, const QString& procedureText, bool showFlag, bool quietFlag);
// Only the failure's log line (and its trace); false when the log did not
// take it.
bool logFailure(const FailureInfo& failure, const QString& procedureText);
}  // namespace modGlobalFunctions

namespace detail {
FailureInfo currentFailure();  // reads the exception being handled
// The Show mode's report: the failure logged, then message 44, or the full
// disk's box alone when a write refused for lack of room was noted since
// `fullBefore` (platform::noSpaceCount() as the work began): the failure is
// then the full disk's, and the operator is told that, once.
void showFailure(const FailureInfo& failure, const QString& procedureText, quint64 fullBefore);
}

// Runs body; on failure logs under the text that makeText() returns, in the
// given mode. The text is made only on failure: procedures that run
// thousands of times a second pay nothing for their names. In the Show and
// LogOnly modes a failing body yields a value-initialised result.
template <class MakeText, class F>
auto guardNamed(MakeText&& makeText, LogMode mode, F&& body) -> decltype(body()) {
    using R = decltype(body());
    FailureInfo failure;
    const quint64 fullBefore = mode == LogMode::Show ? platform::noSpaceCount() : 0;
    try {
        return body();
    } catch (...) {
        failure = detail::currentFailure();
    }
    if (mode == LogMode::Show) detail::showFailure(failure, makeText(), fullBefore);
    else modGlobalFunctions::funLogError(failure, makeText(), false, mode == LogMode::LogOnly);
    if constexpr (!std::is_void_v<R>) return R{};
}

// The same under a procedure text given as it stands.
template <class F>
auto guard(const QString& procedureText, LogMode mode, F&& body) -> decltype(body()) {
    return guardNamed([&procedureText]() -> const QString& { return procedureText; }, mode, std::forward<F>(body));
}

// Convenience forms used by most code.
template <class F>
auto guardShow(const QString& procedureText, F&& body) { return guard(procedureText, LogMode::Show, std::forward<F>(body)); }
template <class F>
auto guardRaise(const QString& procedureText, F&& body) { return guard(procedureText, LogMode::Raise, std::forward<F>(body)); }
template <class F>
auto guardLog(const QString& procedureText, F&& body) { return guard(procedureText, LogMode::LogOnly, std::forward<F>(body)); }
