#pragma once
// A temporary environment for the shell's tests: settings at their defaults,
// the globals the shell reads put back, and the calls into other subsystems
// replaced by recorders, so that no test opens a real dialog or ends the
// process. record() adds every call's name to `steps` as it is made.

#include "shell/frm_main.h"
#include "shell/shell_calls.h"
#include "support/temp_env.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

// The program's title, as its windows' titles begin.
inline const QString kTitle = QStringLiteral("RorizArur -Derava & Dovera");

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (const QString& s : list) *os << " \"" << s.toStdString() << '"';
    *os << " }";
}

struct ShellEnv : TempEnv {
    ShellEnv();
    ~ShellEnv();

    // Loads the main window (its load handler runs) and returns it.
    frmMain* load();
    // Every call of shell::calls() is recorded in `steps` from now on.
    void record();
    // The recorded steps without those named in `ignored`.
    QStringList stepsWithout(const QStringList& ignored) const;

    std::unique_ptr<frmMain> window;
    QStringList steps;
    int logoffs = 0;
    bool lastLogoffAsked = false;
};

template <class R, class... A>
void recordCall(std::function<R(A...)>& f, const QString& name, QStringList& steps) {
    auto inner = f;
    f = [inner, name, &steps](A... args) -> R {
        steps << name;
        return inner(std::forward<A>(args)...);
    };
}
