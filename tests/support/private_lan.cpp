/*
 * Builds and removes a two-namespace LAN with the ip command, and moves the calling thread between
 * its sides with setns. The constructor stops at the first failure and keeps the reason in
 * failure_. enter refuses whenever failure_ is set, so a half-made LAN is never entered. The
 * descriptor of the thread's own namespace, opened early, is what leave and the destructor return
 * to. Programs run on a side through ip netns exec, which leaves the thread where it is.
 */
#include "support/private_lan.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

PrivateLan::PrivateLan() {
    // Adding namespaces requires root. Without it nothing is made, and the destructor finds no
    // names to delete.
    if (::geteuid() != 0) {
        failure_ = QStringLiteral("network namespaces need root");
        return;
    }
    ipProgram_ = QStandardPaths::findExecutable(QStringLiteral("ip"));
    // Falls back to /usr/sbin and /sbin when the search path holds no ip.
    if (ipProgram_.isEmpty())
        ipProgram_ = QStandardPaths::findExecutable(QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (ipProgram_.isEmpty()) {
        failure_ = QStringLiteral("no ip command");
        return;
    }
    home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home_ < 0) {
        failure_ = QStringLiteral("the thread's namespace cannot be opened");
        return;
    }
    // The names carry the test process id, so tests running side by side make distinct namespaces
    // and veth ends.
    const QString id = QString::number(QCoreApplication::applicationPid());
    a_ = QStringLiteral("rzlan-a-") + id;
    b_ = QStringLiteral("rzlan-b-") + id;
    const QString va = QStringLiteral("rza") + id, vb = QStringLiteral("rzb") + id;
    // The && chain stops at the first failing command; ip() has already recorded that command and
    // its output in failure_.
    const bool made = ip({"netns", "add", a_}) && ip({"netns", "add", b_}) &&
                      ip({"link", "add", va, "netns", a_, "type", "veth", "peer", "name", vb, "netns", b_}) &&
                      ip({"-n", a_, "link", "set", va, "address", "02:00:00:00:77:01"}) &&
                      ip({"-n", a_, "addr", "add", QStringLiteral("%1/24").arg(QLatin1String(kServerAddress)), "brd", "+", "dev", va}) &&
                      ip({"-n", b_, "addr", "add", QStringLiteral("%1/24").arg(QLatin1String(kWorkstationAddress)), "brd", "+", "dev", vb}) &&
                      ip({"-n", a_, "link", "set", "lo", "up"}) && ip({"-n", b_, "link", "set", "lo", "up"}) &&
                      ip({"-n", a_, "link", "set", va, "up"}) && ip({"-n", b_, "link", "set", vb, "up"}) &&
                      // 255.255.255.255 leaves by the default route.
                      ip({"-n", b_, "route", "add", "default", "dev", vb});
    // Gives a generic reason only where ip() left none.
    if (!made && failure_.isEmpty()) failure_ = QStringLiteral("the namespaces could not be made");
}

PrivateLan::~PrivateLan() {
    // The thread returns to its own namespace before the sides are deleted.
    leave();
    if (home_ >= 0) ::close(home_);
    // a_ and b_ are set together, and only after the root, ip and namespace checks pass, so an
    // early failure deletes nothing.
    if (!a_.isEmpty()) {
        ip({"netns", "del", a_});
        ip({"netns", "del", b_});
    }
}

bool PrivateLan::ip(const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(ipProgram_, arguments);
    // A command succeeds only if it finishes within ten seconds, exits normally and returns code
    // 0. Only the first failure is kept, with its merged output.
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (failure_.isEmpty())
            failure_ = QStringLiteral("ip %1: %2").arg(arguments.join(u' '), QString::fromLocal8Bit(p.readAll()).trimmed());
        return false;
    }
    return true;
}

bool PrivateLan::enter(const QString& side) {
    if (!failure_.isEmpty()) return false;
    // ip netns add makes a named file under /run/netns; opening that file gives the handle setns
    // joins.
    const int fd = ::open(QStringLiteral("/run/netns/%1").arg(side).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return entered;
}

// False when the thread's own namespace could not be opened in the constructor.
bool PrivateLan::leave() { return home_ >= 0 && ::setns(home_, CLONE_NEWNET) == 0; }

void PrivateLan::startOnWorkstationSide(QProcess& process, const QString& program, const QStringList& arguments) const {
    startOn(b_, process, program, arguments);
}

void PrivateLan::startOnServerSide(QProcess& process, const QString& program, const QStringList& arguments) const {
    startOn(a_, process, program, arguments);
}

void PrivateLan::startOn(const QString& side, QProcess& process, const QString& program, const QStringList& arguments) const {
    process.start(ipProgram_, QStringList{QStringLiteral("netns"), QStringLiteral("exec"), side, program} + arguments);
}
