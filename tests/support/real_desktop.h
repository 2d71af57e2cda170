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

#include "core/messages.h"

#include <QProcess>
#include <QString>
#include <QList>
#include <QStringList>
#include <functional>

class RealDesktop {
public:
    RealDesktop();
    ~RealDesktop();
    RealDesktop(const RealDesktop&) = delete;
    RealDesktop& operator=(const RealDesktop&) = delete;

    // Empty when the desktop is ready, else why it could not be made.
    const QString& failure() const { return failure_; }

    enum class Repeats { PressesAlone, Pairs };
    // Starts the child test `test` ("Suite.DISABLED_Name") and waits until it
    // is ready; false (with failure()) when it is not within 60 s.
    bool start(QProcess& child, const QString& test, Repeats repeats = Repeats::PressesAlone);
    // Holds the key of X name `key` ("Return", "KP_Enter", "Escape", "space")
    // down for `ms` milliseconds, then lets it go, and waits half a second
    // for what that does.
    bool hold(const QString& key, int ms);
    // Presses the key and lets it go at once, as a quick finger does, and
    // waits half a second for what that does.
    bool tap(const QString& key);
    // Asks the child for its findings and returns what it printed after
    // "READY" until it ended (within 60 s).
    QString report(QProcess& child);

    // What the child said with each way of repeats, `key` held 2 s over it;
    // empty (with failure()) where it could not be started or the key held.
    struct Said {
        const char* repeats;  // the way named, for a trace
        QString text;
    };
    QList<Said> heldOver(const QString& test, const QString& key);

private:
    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);
    QProcessEnvironment environment() const;

    QProcess xvfb_, manager_;
    QString display_;
    QString failure_;
};

// In the child: tells the parent its window waits for the key (and takes
// the repeats as the parent started it to).
void childReady();
// In the child: `report` runs once the parent asks (in whatever event loop
// is running then: a box's, a dialog's); it prints its findings with
// childSays and closes what is open, so that the test ends.
void childOnReport(std::function<void()> report);
void childSays(const QString& line);
// In the child: whether a key is down at the X server now (the finger's,
// not what the events told).
bool childKeyHeld();
// In the child: closes the open dialogs and boxes, the topmost first, each
// with its way out.
void childClosesAll();

// In the child: the program's own boxes, shown as the program shows them,
// each number noted ("56" while it is open, "56=6" once answered), the
// presenter before put back at the end.
class ChildBoxes final : public modMessageManager::Presenter {
public:
    ChildBoxes();
    ~ChildBoxes() override;
    qint16 show(const modMessageManager::MessageBoxSpec& box) override;
    // "boxes " and the numbers noted, for childSays.
    QString said() const { return QStringLiteral("boxes ") + noted_.join(u' '); }

private:
    modMessageManager::Presenter* before_;
    modMessageManager::Presenter* boxes_;
    QStringList noted_;
};
