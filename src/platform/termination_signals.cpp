/*
 * Turns SIGTERM and SIGINT into a call on the event loop. The handler only writes one byte into
 * one end of a socket pair. A socket notifier on the other end, owned by the caller's context,
 * reads the byte and runs the stored reaction. The pair is made once and then kept; each later
 * call replaces the notifier and the reaction.
 */
#include "platform/termination_signals.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};
std::function<void()>& reaction() {
    static std::function<void()> r;
    return r;
}
QPointer<QSocketNotifier>& notifier() {
    static QPointer<QSocketNotifier> n;
    return n;
}

extern "C" void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}
}  // namespace

namespace platform {
bool onTerminationRequest(QObject* context, std::function<void()> r) {
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return false;
    reaction() = std::move(r);
    // QPointer is null when the old context already destroyed the notifier, so this delete then
    // does nothing.
    delete notifier().data();
    auto* n = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(n, &QSocketNotifier::activated, n, [] {
        char c = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &c, 1);
        if (reaction()) reaction()();
    });
    notifier() = n;

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return true;
}
}  // namespace platform
