/*
 * Gives a test a private X desktop and runs one of this program's disabled tests as a child
 * process on it, so real key presses and auto-repeats can be driven with xdotool. The constructor
 * starts Xvfb, then openbox, then sets the server's auto-repeat, and records the first thing that
 * went wrong in failure_. Every helper and child gets environment(), which is what points it at
 * display_. A test calls start, then hold or tap, then report. The child and the parent talk over
 * its stdout and stdin: the child prints "READY", then waits for "REPORT" and answers with its
 * findings.
 */
#include "support/real_desktop.h"

#include "core/held_keys.h"
#include "platform/key_repeat.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>
#include <xcb/xcb.h>

namespace {
// Set only on a child that must take repeats in pairs; childReady reads it back in the child.
constexpr char kRepeatsVariable[] = "REAL_DESKTOP_REPEATS";

bool installed(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

// Asks the process to end, and kills it only if it has not ended within 5 s. A process that is not
// running is left alone.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
}  // namespace

RealDesktop::RealDesktop() {
    // Each tool is checked before any process starts, so a missing tool leaves nothing running and
    // names only the first one missing.
    for (const char* program : {"Xvfb", "openbox", "xset", "xdotool"}) {
        if (!installed(QLatin1String(program))) {
            failure_ = QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(QLatin1String(program));
            return;
        }
    }
    // Xvfb chooses a free display and writes its number once it listens.
    xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                         QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp")});
    // Polls in 200 ms steps for up to 20 s, and stops early if Xvfb has already exited.
    QDeadlineTimer deadline(20000);
    while (!xvfb_.canReadLine() && !deadline.hasExpired() && xvfb_.state() != QProcess::NotRunning)
        xvfb_.waitForReadyRead(200);
    // With -displayfd 1 the number arrives on stdout, for example "99\n", which gives display
    // ":99". An empty line means Xvfb exited or timed out.
    const QString number = QString::fromLatin1(xvfb_.readLine()).trimmed();
    if (number.isEmpty()) {
        failure_ = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(xvfb_.readAllStandardError());
        return;
    }
    display_ = u':' + number;
    // openbox must get the new DISPLAY before it starts, or it would open whatever display the
    // test itself runs under.
    manager_.setProcessEnvironment(environment());
    manager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // The window manager is there once it answers for the desktops.
    deadline.setRemainingTime(20000);
    // xdotool get_desktop fails until a window manager answers, so this retries every 100 ms until
    // openbox answers, exits or 20 s pass.
    while (!run(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")})) {
        if (deadline.hasExpired() || manager_.state() == QProcess::NotRunning) {
            failure_ = QStringLiteral("openbox did not start: ") + QString::fromLocal8Bit(manager_.readAllStandardError());
            return;
        }
        QThread::msleep(100);
    }
    QString settings;
    // The settings are read back with "xset q" and must match its text exactly. Any step failing
    // puts what was read into failure_.
    if (!run(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("on")}) ||
        !run(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("rate"), QStringLiteral("660"), QStringLiteral("25")}) ||
        !run(QStringLiteral("xset"), {QStringLiteral("q")}, &settings) ||
        !settings.contains(QLatin1String("auto repeat:  on")) ||
        !settings.contains(QLatin1String("auto repeat delay:  660    repeat rate:  25")))
        failure_ = QStringLiteral("the X server's auto-repeat could not be set: ") + settings;
}

// The window manager goes first, while its display still exists.
RealDesktop::~RealDesktop() {
    stop(manager_);
    stop(xvfb_);
}

// DISPLAY names the private server, and the xcb platform with WAYLAND_DISPLAY removed keeps Qt on
// X even under a Wayland session.
QProcessEnvironment RealDesktop::environment() const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("DISPLAY"), display_);
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    e.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return e;
}

// True only for a normal exit with code 0 within 20 s. Stdout is copied to `output` even when the
// exit code is not 0.
bool RealDesktop::run(const QString& program, const QStringList& arguments, QString* output) {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, arguments);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (output) *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool RealDesktop::start(QProcess& child, const QString& test, Repeats repeats) {
    QProcessEnvironment e = environment();
    if (repeats == Repeats::Pairs) e.insert(QLatin1String(kRepeatsVariable), QStringLiteral("pairs"));
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child is this same executable filtered to one test. Its tests are named DISABLED_, so
    // they run only with --gtest_also_run_disabled_tests.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test});
    QDeadlineTimer deadline(60000);
    QByteArray said;
    while (!said.contains("READY\n")) {
        // Each wait lasts at most 1 s or the time left. A wait that times out is a failure only
        // once the deadline has passed or the child has ended; otherwise the loop waits again.
        if (deadline.hasExpired() || !child.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)))) {
            if (deadline.hasExpired() || child.state() == QProcess::NotRunning) {
                failure_ = QStringLiteral("the child did not get ready: ") + QString::fromLocal8Bit(said);
                stop(child);
                return false;
            }
            continue;
        }
        said += child.readAllStandardOutput();
    }
    return true;
}

// With the rate set above, the first repeat comes after 660 ms and then one every 40 ms. Holding
// for 2000 ms gives about (2000 − 660) / 40 ≈ 33 repeats.
bool RealDesktop::hold(const QString& key, int ms) {
    if (!run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), key})) return false;
    QThread::msleep(ms);
    if (!run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), key})) return false;
    // What the key's release does is done before the child is asked.
    QThread::msleep(500);
    return true;
}

bool RealDesktop::tap(const QString& key) {
    if (!run(QStringLiteral("xdotool"), {QStringLiteral("key"), key})) return false;
    QThread::msleep(500);
    return true;
}

QString RealDesktop::report(QProcess& child) {
    child.write("REPORT\n");
    // Closing stdin after the line tells the child nothing more will come.
    child.closeWriteChannel();
    if (!child.waitForFinished(60000)) stop(child);
    return QString::fromLocal8Bit(child.readAllStandardOutput());
}

QList<RealDesktop::Said> RealDesktop::heldOver(const QString& test, const QString& key) {
    QList<Said> said;
    // The test runs once per way of repeats, each time in a fresh child. A pass that fails still
    // adds a Said with empty text, so the list always has two entries.
    for (const auto& [repeats, named] : {std::pair{Repeats::PressesAlone, "presses alone"},
                                         std::pair{Repeats::Pairs, "a release and a press each"}}) {
        QProcess child;
        QString text;
        if (start(child, test, repeats)) {
            const bool held = hold(key, 2000);
            text = report(child);
            if (!held) {
                failure_ = QStringLiteral("xdotool could not hold ") + key;
                text.clear();
            }
        }
        said << Said{named, text};
    }
    return said;
}

void childReady() {
    // The program asked for presses alone as its first window showed: the
    // server goes back to pairs, and the program takes them as it does from
    // a server that refused.
    if (qgetenv(kRepeatsVariable) == "pairs") {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !platform::repeatsWithoutReleases(x11->connection(), false)) {
            std::fputs("the X server's repeats could not be set back to pairs\n", stdout);
            std::exit(1);
        }
        heldkeys::setRepeatsInPairs(true);
    }
    // Printed last and flushed, because the parent waits on the pipe for this line and buffered
    // output would never reach it.
    std::fputs("READY\n", stdout);
    std::fflush(stdout);
}

void childSays(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

bool childKeyHeld() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return false;
    // The reply is a 256-bit map of the keys that are down. Any nonzero byte of its 32 means some
    // key is held, and no reply counts as none held. The reply is malloc'd, hence free.
    xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(x11->connection(), xcb_query_keymap(x11->connection()), nullptr);
    bool held = false;
    for (int i = 0; keymap && i < 32; ++i) held = held || keymap->keys[i];
    free(keymap);
    return held;
}

void childOnReport(std::function<void()> report) {
    auto* asked = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    // Reads and discards the line, then disables and deletes the notifier. Stdin stays readable
    // after the parent closes it, so without this the report could run again.
    QObject::connect(asked, &QSocketNotifier::activated, asked, [asked, report] {
        char line[64];
        (void)::read(STDIN_FILENO, line, sizeof line);
        asked->setEnabled(false);
        asked->deleteLater();
        report();
    });
}

void childClosesAll() {
    // Rejects the top modal dialog, and processes events so the next one becomes the active modal
    // widget. The loop stops at a modal widget that is no QDialog, or when none is left.
    while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog->reject();
        QCoreApplication::processEvents();
    }
}

// before_ keeps the presenter that was set. boxes_ takes whatever presenter() gives once none is
// set, and is what really shows each box.
ChildBoxes::ChildBoxes() : before_(&modMessageManager::presenter()) {
    modMessageManager::setPresenter(nullptr);
    boxes_ = &modMessageManager::presenter();
    modMessageManager::setPresenter(this);
}

ChildBoxes::~ChildBoxes() { modMessageManager::setPresenter(before_); }

qint16 ChildBoxes::show(const modMessageManager::MessageBoxSpec& box) {
    // The number is noted before showing, so a report run from inside the open box's event loop
    // reads "56". `at` keeps the entry's index, because boxes shown meanwhile append their own
    // entries.
    noted_ << QString::number(box.number);
    const qsizetype at = noted_.size() - 1;
    const qint16 answer = boxes_->show(box);
    noted_[at] += u'=' + QString::number(answer);
    return answer;
}
