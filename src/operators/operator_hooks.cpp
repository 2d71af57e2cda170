/*
 * Keeps the hooks and the main window pointer as function-local statics created on first use. The
 * QPointer becomes null by itself when the window is destroyed, so mainWindowForGating never
 * returns a dangling pointer.
 */
#include "operators/operator_hooks.h"

#include <QPointer>
#include <QWidget>

namespace {
OperatorHooks defaults() {
    OperatorHooks h;
    h.initViews = [] {};
    h.setOperatorPanel = [](const OperatorPanel&) {};
    h.initIncome = [] {};
    h.initSessions = [](bool) {};
    h.shutdownApplication = [] {};
    return h;
}

QPointer<QWidget>& mainWindow() {
    static QPointer<QWidget> window;
    return window;
}
}  // namespace

OperatorHooks& operatorHooks() {
    static OperatorHooks hooks = defaults();
    return hooks;
}

void resetOperatorHooks() { operatorHooks() = defaults(); }

QWidget* mainWindowForGating() { return mainWindow().data(); }
void setMainWindowForGating(QWidget* window) { mainWindow() = window; }
