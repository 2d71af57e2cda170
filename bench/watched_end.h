#pragma once
// The end of a program a benchmark did not start (Linux): its exit code,
// which only its parent is told, read through ptrace, whose tracer the
// kernel tells too. Attached only for the end: the program runs untouched
// until then.

#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>

// Ends the process `pid` with SIGTERM and waits up to `timeoutMs` for it
// (then SIGKILL). What went wrong, empty when it exited with code 0.
inline QString terminateAndWatch(qint64 pid, int timeoutMs) {
    const auto why = [](const char* what) { return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)); };
    if (::ptrace(PTRACE_SEIZE, pid_t(pid), nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT)) != 0)
        return QStringLiteral("its end could not be watched (") + why("ptrace") + u')';
    if (::kill(pid_t(pid), SIGTERM) != 0) return why("SIGTERM");
    QDeadlineTimer deadline(timeoutMs);
    bool killed = false;
    const QString late = QStringLiteral("it did not end within %1 s of SIGTERM").arg(timeoutMs / 1000);
    for (;;) {
        int status = 0;
        const pid_t got = ::waitpid(pid_t(pid), &status, __WALL | WNOHANG);
        if (got < 0) return why("waiting for its end");
        if (got == 0) {
            if (!killed && deadline.hasExpired()) {
                killed = true;
                ::kill(pid_t(pid), SIGKILL);
            }
            QThread::msleep(10);
            continue;
        }
        if (WIFSTOPPED(status)) {
            const int event = status >> 16;
            if (event == PTRACE_EVENT_EXIT) {
                // About to exit: the message is its wait status.
                unsigned long exitStatus = 0;
                if (!killed && ::ptrace(PTRACE_GETEVENTMSG, pid_t(pid), nullptr, &exitStatus) == 0) {
                    ::ptrace(PTRACE_DETACH, pid_t(pid), nullptr, nullptr);
                    const int st = int(exitStatus);
                    if (WIFEXITED(st))
                        return WEXITSTATUS(st) == 0 ? QString() : QStringLiteral("it ended with code %1").arg(WEXITSTATUS(st));
                    return QStringLiteral("it ended by signal %1").arg(WTERMSIG(st));
                }
            }
            // A group stop, or a signal on its way to it, which goes on to it.
            ::ptrace(PTRACE_CONT, pid_t(pid), nullptr, reinterpret_cast<void*>(qintptr(event == 0 ? WSTOPSIG(status) : 0)));
            continue;
        }
        if (killed) return late;
        if (WIFEXITED(status))
            return WEXITSTATUS(status) == 0 ? QString() : QStringLiteral("it ended with code %1").arg(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) return QStringLiteral("it ended by signal %1").arg(WTERMSIG(status));
    }
}
