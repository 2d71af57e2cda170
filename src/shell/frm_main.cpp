#include "shell/frm_main.h"

#include "core/dialog_focus.h"

#include "console/console.h"
#include "core/button_keys.h"
#include "core/statusbar.h"
#include "shell/keyed_tab_strip.h"
#include "shell/status_bar.h"
#include "shell/tray_icon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QAbstractItemView>

namespace {
frmMain* theWindow = nullptr;
int trayOverride = -1;

// Modifier state as the key handlers read it: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers modifiers) {
    int state = 0;
    if (modifiers & Qt::ShiftModifier) state |= 1;
    if (modifiers & Qt::ControlModifier) state |= 2;
    if (modifiers & Qt::AltModifier) state |= 4;
    return state;
}

}  // namespace

namespace shell {
bool trayAvailable() { return trayOverride >= 0 ? trayOverride == 1 : TrayIconRecord::available(); }
void setTrayAvailableForTests(int available) { trayOverride = available; }
}  // namespace shell

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    nidSystTray = new TrayIconRecord(this);
    designFrame();
    resize(654, 455);  // the design size; the saved placement follows at load

    tmrStatusBarUpdate.setInterval(2000);
    tmrSystTrayUpdate.setInterval(1000);
    tmrSystTrayLogoff.setInterval(60000);
    tmrStatusBarUpdate.setObjectName(QStringLiteral("tmrStatusBarUpdate"));
    tmrSystTrayUpdate.setObjectName(QStringLiteral("tmrSystTrayUpdate"));
    tmrSystTrayLogoff.setObjectName(QStringLiteral("tmrSystTrayLogoff"));
    connectHandlers();
    attachConsole();
    attachJournalTabs();
    attachCatalogue();
    qApp->installEventFilter(this);
    theWindow = this;
    modFunctions::setStatusBarRemovalHook([this](const clsStatusBarMessage& removed) { statusNoticeRemoved(removed); });
}

frmMain::~frmMain() {
    // The console watches controls of this window; it goes first.
    delete console_;
    console_ = nullptr;
    detachCatalogue();
    qApp->removeEventFilter(this);
    if (theWindow == this) {
        theWindow = nullptr;
        modFunctions::setStatusBarRemovalHook(nullptr);
    }
}

frmMain* frmMain::instance() { return theWindow; }

void frmMain::connectHandlers() {
    connect(mnuLogoff, &QAction::triggered, this, &frmMain::mnuLogoff_Click);
    connect(mnuMinimizeToSysTray, &QAction::triggered, this, &frmMain::mnuMinimizeToSysTray_Click);
    connect(mnuQuit, &QAction::triggered, this, &frmMain::mnuQuit_Click);
    connect(mnuOptions, &QAction::triggered, this, &frmMain::mnuOptions_Click);
    for (auto it = mnuFunctions.begin(); it != mnuFunctions.end(); ++it) {
        const int index = it.key();
        connect(it.value(), &QAction::triggered, this, [this, index] { mnuFunctions_Click(index); });
    }
    connect(mnuChangePasswdUser, &QAction::triggered, this, &frmMain::mnuChangePasswdUser_Click);
    connect(mnuUserAdmin, &QAction::triggered, this, &frmMain::mnuUserAdmin_Click);
    connect(mnuChangePasswd, &QAction::triggered, this, &frmMain::mnuChangePasswd_Click);
    connect(mnuDBMaintenance, &QAction::triggered, this, &frmMain::mnuDBMaintenance_Click);
    connect(mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);
    connect(tbsFunctions, &QTabBar::currentChanged, this, [this] { tbsFunctions_Click(); });
    connect(tbsSessionResultType, &QTabBar::currentChanged, this, [this] { tbsSessionResultType_Click(); });

    connect(mnuSysTrayShow, &QAction::triggered, this, &frmMain::mnuSysTrayShow_Click);
    connect(mnuSysTrayHide, &QAction::triggered, this, &frmMain::mnuSysTrayHide_Click);
    connect(&tmrSystTrayUpdate, &QTimer::timeout, this, &frmMain::tmrSystTrayUpdate_Timer);
    connect(&tmrSystTrayLogoff, &QTimer::timeout, this, &frmMain::tmrSystTrayLogoff_Timer);
    connect(&tmrStatusBarUpdate, &QTimer::timeout, this, &frmMain::tmrStatusBarUpdate_Timer);
    connect(stbStatus, &StatusBarPanels::panelClicked, this, &frmMain::stbStatus_PanelClick);
    // The tray's notifications arrive as the window's mouse-move callback:
    // the shell's event code in X, the button in Button.
    connect(nidSystTray, &TrayIconRecord::doubleClicked, this, [this] { Form_MouseMove(1, 0, 515, 0); });
    connect(nidSystTray, &TrayIconRecord::rightPressed, this, [this] { Form_MouseMove(2, 0, 516, 0); });
}

void frmMain::setDefaultButton(QPushButton* button) {
    if (defaultButton_) defaultButton_->setDefault(false);
    defaultButton_ = button;
    if (button) button->setDefault(true);
}

bool frmMain::isShownForTray() const { return isVisible() && !hiddenToTray_; }

// The window keeps a minimum size of its own instead of the platform's
// window procedure: the minimum tracking size of 782 x 500 pixels.
void frmMain::subHook() {
    setMinimumSize(kMinTrackWidth, kMinTrackHeight);
    hooked_ = true;
}

void frmMain::subUnhook() {
    if (!hooked_) return;
    setMinimumSize(0, 0);
    hooked_ = false;
}

void frmMain::closeEvent(QCloseEvent* event) {
    bool cancel = false;
    Form_Unload(cancel);
    // The window is never unloaded this way: the process ends in the shutdown.
    event->ignore();
}

bool frmMain::focusNextPrevChild(bool next) {
    return dialogfocus::holdsFocus(this) || QMainWindow::focusNextPrevChild(next);
}

void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    switch (event->type()) {
    case QEvent::WindowStateChange:
        // Without a notification area the window hides to the task bar:
        // restoring it from there is the show command.
        if (hiddenToTray_ && !shell::trayAvailable() && !(windowState() & Qt::WindowMinimized))
            QMetaObject::invokeMethod(this, &frmMain::mnuSysTrayShow_Click, Qt::QueuedConnection);
        Form_Resize();
        break;
    case QEvent::LocaleChange:
    case QEvent::ThemeChange:
        // The desktop's settings changed (the notice the program re-localises on).
        if (event->spontaneous()) sysInfo_SettingChanged();
        break;
    default: break;
    }
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // The pages are laid out in the client area: it changes with the window
    // and also with the menu bar's height alone (a page menu whose title
    // needs a taller line, a narrow window that wraps the bar).
    if (watched == client && event->type() == QEvent::Resize) {
        Form_Resize();
        return false;
    }
    if (event->type() != QEvent::KeyRelease && event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);

    // A key event travels from its first receiver up, parent by parent, while
    // nobody accepts it; it is handled once, at its first receiver. The next
    // event may reuse the address of the last one, so only a step to the
    // parent of the widget the last one reached continues its walk; and that
    // widget may be gone by then.
    static const QEvent* lastEvent = nullptr;
    static QPointer<QWidget> reached;
    const bool walking = event == lastEvent && reached && widget == reached->parentWidget();
    lastEvent = event;
    reached = widget;
    if (walking) return false;

    if (event->type() == QEvent::KeyRelease) {
        if (!key->isAutoRepeat()) Form_KeyUp(key->key(), shiftState(key->modifiers()));
        return false;
    }
    // Enter presses the page's default button, except in a multi-line box and
    // on a focused button (which takes its own Enter), and once however long
    // it is held (its repeats are taken by the rule for every window:
    // core/button_keys.h). The number pad's Enter is Enter.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier) &&
        !key->isAutoRepeat() &&
        defaultButton_ && !qobject_cast<QPlainTextEdit*>(widget) && !buttonkeys::takesReturn(widget) &&
        !qobject_cast<QAbstractItemView*>(widget->parentWidget()) && defaultButton_->isVisible() && defaultButton_->isEnabled()) {
        defaultButton_->click();
        return true;
    }
    return false;
}
