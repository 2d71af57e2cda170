#pragma once
// A real X desktop for a test: Xvfb on a display of its own (no TCP), a
// window manager (openbox) and the X server's own auto-repeat at a desktop's
// pace (660 ms, then 25 a second), where a key is held with xdotool as a
// finger holds it. The windows run in a child process, this test program's
// disabled test of the given name on the xcb platform: it shows its window,
// calls childReady() once the key will go where it is to be held, and
// prints its findings when asked (childOnReport).
// A test skips where Xvfb, openbox, xset or xdotool are missing
// (scripts/install-deps installs them).

#include <QProcess>
#include <QString>
#include <functional>

class RealDesktop {
public:
    RealDesktop();
    ~RealDesktop();
    RealDesktop(const RealDesktop&) = delete;
    RealDesktop& operator=(const RealDesktop&) = delete;

    // Empty when the desktop is ready, else why it could not be made.
    const QString& failure() const { return failure_; }

    // Starts the child test `test` ("Suite.DISABLED_Name") and waits until it
    // is ready; false (with failure()) when it is not within 60 s.
    bool start(QProcess& child, const QString& test);
    // Holds the key of X name `key` ("Return", "KP_Enter", "Escape") down for
    // `ms` milliseconds, then lets it go.
    bool hold(const QString& key, int ms);
    // Asks the child for its findings and returns what it printed after
    // "READY" until it ended (within 60 s).
    QString report(QProcess& child);

private:
    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);
    QProcessEnvironment environment() const;

    QProcess xvfb_, manager_;
    QString display_;
    QString failure_;
};

// In the child: tells the parent its window waits for the key.
void childReady();
// In the child: `report` runs once the parent asks (in whatever event loop
// is running then: a box's, a dialog's); it prints its findings with
// childSays and closes what is open, so that the test ends.
void childOnReport(std::function<void()> report);
void childSays(const QString& line);
// In the child: closes the open dialogs and boxes, the topmost first, each
// with its way out.
void childClosesAll();
