// The console's set-up: one console per workstations page, the connections
// of the page's controls to their handlers and the server's console hooks.
#include "console/console.h"

#include "console/console_pictures.h"
#include "console/console_support.h"
#include "console/frm_wksn_selection_popup.h"
#include "console/tile_accessible.h"
#include "console/uc_workstation.h"
#include "core/app_error.h"
#include "core/helpers.h"
#include "core/menu_button.h"
#include "core/workstation.h"
#include "core/resources.h"
#include "core/toggle_accessible.h"
#include "server/link_send.h"
#include "server/protocol.h"
#include "server/server_hooks.h"
#include "server/session_engine.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextDocument>

// An empty record until a tile is selected, so the selected-workstation hook and any other reader
// of this pointer never get null.
std::shared_ptr<clsWorkstation> objSelectedWorkstation = std::make_shared<clsWorkstation>();

namespace console {

namespace {
// The attached console. The constructor sets it last, once tile 1 and every control are connected.
// The destructor clears it only while it still points at that console.
WorkstationConsole* theConsole = nullptr;

// The server's console hooks as they are while no console is attached.
void detachHooks() {
    // Each hook answers as a page without a console would: nothing to refresh, no chat shown, an
    // empty pointer for the selected workstation, and no active tile.
    ServerHooks& h = serverHooks();
    h.updateUIWorkstations = [] {};
    h.isChatShown = [](const clsWorkstation&) { return false; };
    h.selectedWorkstation = [] { return std::shared_ptr<clsWorkstation>(); };
    h.showForceConnected = [](qint16) {};
    h.anyActiveTile = [] { return false; };
}
}  // namespace

// Order matters here. Tile 1 must exist before its design is read into tileDesign_ and before the
// controls are connected. theConsole is set only at the end, so the hooks find no console while it
// is half built.
WorkstationConsole::WorkstationConsole(WorkstationPage& page, ConsoleHost consoleHost, QObject* parent)
    : QObject(parent), p(page), host(std::move(consoleHost)) {
    setObjectName(QStringLiteral("WorkstationConsole"));
    tileaccessible::install();
    toggleaccessible::install();  // a reader's Toggle clicks "Force cnx." and the console's options
    // The picture-only tool buttons.
    for (int i : {6, 11, 12, 13}) p.cmdWksnButtons[i]->setIcon(QIcon(consolepictures::toolButton(i)));
    p.cmdConsoleButtons[8]->setIcon(QIcon(consolepictures::toolButton(8)));
    createTile(1);
    keepTileTabStop();
    // Read from tile 1 right after it was created, so it holds the stored values of a fresh tile.
    // Each tile created later starts from these values.
    tileDesign_ = ucWorkstations[1]->WriteProperties();
    connectControls();
    theConsole = this;
}

// A console that is not the attached one leaves the pointer and the hooks alone. Only the attached
// console's destruction puts the hooks back to their detached form.
WorkstationConsole::~WorkstationConsole() {
    if (theConsole != this) return;
    theConsole = nullptr;
    detachHooks();
}

WorkstationConsole* WorkstationConsole::instance() { return theConsole; }

// The console is parented to host.window, which owns it. All but one hook look the console up
// through instance() on every call instead of capturing c, so they follow whichever console is
// attached. selectedWorkstation reads the global pointer at call time, so it returns whatever
// record the last refresh or click put there.
WorkstationConsole* attach(WorkstationPage& page, const ConsoleHost& host) {
    auto* c = new WorkstationConsole(page, host, host.window);
    ServerHooks& h = serverHooks();
    h.updateUIWorkstations = [] { modFunctions::subUpdateUIWorkstations(); };
    h.isChatShown = [](const clsWorkstation& w) {
        WorkstationConsole* console = WorkstationConsole::instance();
        return console && console->isChatShown(w);
    };
    h.selectedWorkstation = [] { return objSelectedWorkstation; };
    h.showForceConnected = [](qint16 forced) {
        if (WorkstationConsole* console = WorkstationConsole::instance()) console->showForceConnected(forced);
    };
    h.anyActiveTile = [] {
        WorkstationConsole* console = WorkstationConsole::instance();
        return console && console->anyActiveTile();
    };
    return c;
}

// The text as given is kept in the "plainToolTip" property, and the tooltip is rewritten only when
// that text differs. A refresh that sets the same text again leaves the shown tooltip untouched.
void setPlainToolTip(QWidget* w, const QString& text) {
    const QVariant kept = w->property("plainToolTip");
    if (kept.isValid() && kept.toString() == text) return;
    w->setProperty("plainToolTip", text);
    w->setToolTip(plainTipText(text));
}

// Text such as "<b>x</b>" would otherwise be drawn bold. Escaped and wrapped in a pre-wrap
// paragraph, it shows its angle brackets, spaces and line breaks as typed.
QString plainTipText(const QString& text) {
    // A tooltip that looks like markup would be drawn as rich text.
    return Qt::mightBeRichText(text)
               ? QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>")
               : text;
}

// Gives back the unescaped text set through setPlainToolTip. A widget whose tooltip was set some
// other way returns that tooltip as it is.
QString plainToolTip(const QWidget* w) {
    const QVariant kept = w->property("plainToolTip");
    return kept.isValid() ? kept.toString() : w->toolTip();
}

QString res(qint32 number, const QString& insert) { return modFunctions::funLoadResString(number, insert); }

// The tag is encoded by the protocol module and sent over the workstation record's own connection,
// Cnx.
void sendTag(const clsWorkstation& workstation, const char* tag) {
    modGlobalFunctions::funSendData(workstation.Cnx, protocol::encode(tag), true);
}

// Looked for in the running program's directory; no extension is added to the name.
QString companionProgramPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/cmdClient"); }

// The tile is a child of fraWksn and is stored in the control array under `index`. The console
// filters its events only to catch wheel events. Its signals are connected with the index
// captured.
ucWorkstation* WorkstationConsole::createTile(int index) {
    auto* tile = new ucWorkstation(p.fraWksn);
    tile->setObjectName(QStringLiteral("ucWorkstations_%1").arg(index));
    ucWorkstations.add(index, tile);
    tile->installEventFilter(this);  // the wheel
    connectTile(index);
    return tile;
}

// Each lambda captures `index`, so a single set of handlers serves every tile and learns which
// tile fired.
void WorkstationConsole::connectTile(int index) {
    ucWorkstation* tile = ucWorkstations[index];
    connect(tile, &ucWorkstation::Click, this, [this, index] { ucWorkstations_Click(index); });
    connect(tile, &ucWorkstation::RightClick, this,
            [this, index](qint16 shift, float x, float y) { ucWorkstations_RightClick(index, shift, x, y); });
    connect(tile, &ucWorkstation::KeyDown, this, [this, index](int key) { ucWorkstations_KeyDown(index, key); });
    connect(tile, &ucWorkstation::MenuKey, this, [this, index] { ucWorkstations_MenuKey(index); });
    // Tab lands on the chosen tile, or on tile 1 while the group console
    // is chosen, wherever the list is scrolled: it is brought into view.
    // Nothing is chosen by it: the group console stays, and Tab goes on to
    // its commands (choosing tile 1 put the tile's panel in their place).
    connect(tile, &ucWorkstation::EnteredByKeyboard, this, [this, index] { scrollTileIntoView(index); });
}

// Every tool button and console button goes to one handler per array, with the button's index
// passed along.
void WorkstationConsole::connectControls() {
    for (int i : p.cmdWksnButtons.indexes())
        connect(p.cmdWksnButtons[i], &QPushButton::clicked, this, [this, i] { cmdWksnButtons_Click(i); });
    for (int i : p.cmdConsoleButtons.indexes())
        connect(p.cmdConsoleButtons[i], &QPushButton::clicked, this, [this, i] { cmdConsoleButtons_Click(i); });
    // Space on the box or a reader's Toggle, as the mouse's release: the box
    // ticks itself first, then shows the record's flag.
    connect(p.chkWksnConnect, &QCheckBox::clicked, this, [this] {
        // Queued, so the handler runs after the box has ticked itself and can then show the
        // record's flag. While a mouse release over the box has already queued the handler,
        // forceReleased_ is true and this click is skipped, so one toggle runs the handler only
        // once.
        if (!forceReleased_) QMetaObject::invokeMethod(this, [this] { chkWksnConnect_MouseUp(); }, Qt::QueuedConnection);
    });
    connect(p.optConsoleWorkstationsAll, &QRadioButton::clicked, this, [this] { optConsoleWorkstationsAll_Click(); });
    connect(p.optConsoleWorkstationsSome, &QRadioButton::clicked, this, [this] { optConsoleWorkstationsSome_Click(); });
    connect(p.fsbWksn, &QScrollBar::valueChanged, this, [this] { fsbWksn_Change(); });

    // Connects a menu item to a member handler through a pointer to member. Exceptions from these
    // handlers are not caught here.
    const auto on = [this](QAction* item, void (WorkstationConsole::*handler)()) {
        connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    on(p.mnuWksnShowConsole, &WorkstationConsole::mnuWksnShowConsole_Click);
    on(p.mnuWksnShowPrev, &WorkstationConsole::mnuWksnShowPrev_Click);
    on(p.mnuWksnShowNext, &WorkstationConsole::mnuWksnShowNext_Click);
    on(p.mnuWksnActivate, &WorkstationConsole::mnuWksnActivate_Click);
    on(p.mnuWksnBloc, &WorkstationConsole::mnuWksnBloc_Click);
    on(p.mnuWksnPaySession, &WorkstationConsole::mnuWksnPaySession_Click);
    on(p.mnuWksnCancelPaySession, &WorkstationConsole::mnuWksnCancelPaySession_Click);
    on(p.mnuWksnUnblock, &WorkstationConsole::mnuWksnUnblock_Click);
    on(p.mnuWksnStartSelfServPrePaid, &WorkstationConsole::mnuWksnStartSelfServPrePaid_Click);
    on(p.mnuWksnClose, &WorkstationConsole::mnuWksnClose_Click);
    on(p.mnuWksnPause, &WorkstationConsole::mnuWksnPause_Click);
    on(p.mnuWksnLock, &WorkstationConsole::mnuWksnLock_Click);
    on(p.mnuWksnFollow, &WorkstationConsole::mnuWksnFollow_Click);
    on(p.mnuWksnPlay, &WorkstationConsole::mnuWksnPlay_Click);
    on(p.mnuWksnCrdRecharge, &WorkstationConsole::mnuWksnCrdRecharge_Click);
    on(p.mnuWksnCrdDisable, &WorkstationConsole::mnuWksnCrdDisable_Click);
    on(p.mnuWksnCrdHistory, &WorkstationConsole::mnuWksnCrdHistory_Click);
    on(p.mnuWksnConnect, &WorkstationConsole::mnuWksnConnect_Click);
    on(p.mnuWksnActivateConsole, &WorkstationConsole::mnuWksnActivateConsole_Click);
    on(p.mnuWksnShutdown, &WorkstationConsole::mnuWksnShutdown_Click);
    on(p.mnuWksnBoot, &WorkstationConsole::mnuWksnBoot_Click);
    on(p.mnuWknControlValue, &WorkstationConsole::mnuWknControlValue_Click);
    on(p.mnuWksnUserRelease, &WorkstationConsole::mnuWksnUserRelease_Click);
    on(p.mnuWksnKillConnect, &WorkstationConsole::mnuWksnKillConnect_Click);
    on(p.mnuWksnMakeCafes, &WorkstationConsole::mnuWksnMakeCafes_Click);
    on(p.mnuWksnRemoveKnown, &WorkstationConsole::mnuWksnRemoveKnown_Click);
    on(p.mnuWksnUnpaid, &WorkstationConsole::mnuWksnUnpaid_Click);
    on(p.mnuWksnPauseOne, &WorkstationConsole::mnuWksnPauseOne_Click);
    on(p.mnuWksnLockOne, &WorkstationConsole::mnuWksnLockOne_Click);
    on(p.mnuWksnFollowOne, &WorkstationConsole::mnuWksnFollowOne_Click);
    // The size items share one handler, which is given the item's index in the array.
    for (int i : p.mnuWksnSize.indexes())
        connect(p.mnuWksnSize[i], &QAction::triggered, this, [this, i] { mnuWksnSize_Click(i); });

    // The drop-down items run their main item's handler, which reports its
    // own failures; the boot item has a command of its own.
    const auto twin = [this](QAction* item, void (WorkstationConsole::*handler)()) {
        // Anything a drop-down handler throws stops here, so it never leaves the slot into Qt's
        // event dispatch. The main item's handler has already reported it.
        connect(item, &QAction::triggered, this, [this, handler] {
            try {
                (this->*handler)();
            } catch (...) {
            }
        });
    };
    twin(p.mnuWksnActivateDD, &WorkstationConsole::mnuWksnActivate_Click);
    twin(p.mnuWksnBlocDD, &WorkstationConsole::mnuWksnBloc_Click);
    twin(p.mnuWksnPaySessionDD, &WorkstationConsole::mnuWksnPaySession_Click);
    twin(p.mnuWksnUnblockDD, &WorkstationConsole::mnuWksnUnblock_Click);
    twin(p.mnuWksnStartSelfServPrePaidDD, &WorkstationConsole::mnuWksnStartSelfServPrePaid_Click);
    twin(p.mnuWksnCloseDD, &WorkstationConsole::mnuWksnClose_Click);
    twin(p.mnuWksnPauseDD, &WorkstationConsole::mnuWksnPause_Click);
    twin(p.mnuWksnLockDD, &WorkstationConsole::mnuWksnLock_Click);
    twin(p.mnuWksnFollowDD, &WorkstationConsole::mnuWksnFollow_Click);
    twin(p.mnuWksnPlayDD, &WorkstationConsole::mnuWksnPlay_Click);
    twin(p.mnuWksnCrdRechargeDD, &WorkstationConsole::mnuWksnCrdRecharge_Click);
    twin(p.mnuWksnCrdDisableDD, &WorkstationConsole::mnuWksnCrdDisable_Click);
    twin(p.mnuWksnCrdHistoryDD, &WorkstationConsole::mnuWksnCrdHistory_Click);
    twin(p.mnuWksnShutdownDD, &WorkstationConsole::mnuWksnShutdown_Click);
    twin(p.mnuWksnUserReleaseDD, &WorkstationConsole::mnuWksnUserRelease_Click);
    twin(p.mnuWksnKillConnectDD, &WorkstationConsole::mnuWksnKillConnect_Click);
    twin(p.mnuWksnMakeCafesDD, &WorkstationConsole::mnuWksnMakeCafes_Click);
    twin(p.mnuWksnRemoveKnownDD, &WorkstationConsole::mnuWksnRemoveKnown_Click);
    twin(p.mnuWksnUnpaidDD, &WorkstationConsole::mnuWksnUnpaid_Click);
    // Connected with `on`, not `twin`, so exceptions from the boot item's own handler are not
    // caught at this point.
    on(p.mnuWksnBootDD, &WorkstationConsole::mnuWksnBootDD_Click);

    // Any mouse button, the keyboard or a reader opens the pause choices; a
    // click does nothing.
    if (auto* pauseChoices = qobject_cast<MenuButton*>(p.cmdWksnButtons[6]))
        connect(pauseChoices, &MenuButton::menuRequested, this, [this] { cmdWksnButtons_MouseDown(6); });
    // Filters: the box for mouse releases, the chat line for focus, the container for wheel
    // events, and the console panel, its picture and its two labels for presses and releases.
    for (QObject* o : std::initializer_list<QObject*>{p.chkWksnConnect, p.txtWksnChat,
                                                      p.fraWksnConsole, p.imgConsole, p.lblConsoleName,
                                                      p.lblConsoleWksnControl, p.fraWksnContainer})
        o->installEventFilter(this);
}

// Tiles are watched for the wheel alone. Every other event on a tile passes through untouched.
bool WorkstationConsole::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == p.fraWksnContainer || qobject_cast<ucWorkstation*>(watched)) {
        // A wheel over the tiles (the tile list is a plain frame that cannot
        // scroll itself) steps the scroll bar as a wheel over the bar does.
        if (type != QEvent::Wheel) return false;
        // Returning true consumes the wheel, so the tile or the frame does not also handle it
        // after the scroll bar has stepped.
        forwardWheel(*static_cast<QWheelEvent*>(event));
        return true;
    }
    // The filter sees the release before the box handles it. So forceReleased_ is already set when
    // the box emits clicked for the same release, and that click queues nothing.
    if (watched == p.chkWksnConnect) {
        // Any mouse button released over the box, also beside its caption
        // where the box does not tick itself; after the release, so that the
        // box then shows the record's flag whatever it did itself. The click
        // it may make of the release is this toggle, not a second one.
        if (type == QEvent::MouseButtonRelease &&
            p.chkWksnConnect->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            // A release outside the box's rectangle queues nothing, and a press alone never does.
            // Returning false lets the box still process the release.
            forceReleased_ = true;
            QMetaObject::invokeMethod(this, [this] {
                forceReleased_ = false;
                chkWksnConnect_MouseUp();
            }, Qt::QueuedConnection);
        }
        return false;
    }
    // The focus event is only observed. Returning false lets the line edit still take the focus.
    if (watched == p.txtWksnChat) {
        if (type == QEvent::FocusIn) txtWksnChat_GotFocus();
        return false;
    }
    // The console panel, its picture and its two labels.
    if (type == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        try {
            if (!ownShown(p.fraWksnConsoleControls)) fraWksnConsole_Click();
            if (m->button() == Qt::RightButton) p.mnuWksnDropDown->popup(m->globalPosition().toPoint());
        } catch (...) {
        }
        return true;
    }
    // A left release chooses the console whether or not the press already did. Releases of other
    // buttons are consumed and do nothing.
    if (type == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::LeftButton) fraWksnConsole_Click();
        return true;
    }
    return false;
}

// The connection is checked at the moment of the call. Callers run this just before sending, so a
// command whose workstation dropped off in the meantime throws with its name and sends nothing.
void WorkstationConsole::requireConnected(const clsWorkstation& record) {
    if (!sessionengine::isConnected(record))
        throw AppError(kRaisedErrorNumber, QStringLiteral("The workstation \"%1\" is no longer connected")
                                               .arg(record.WorkstationName));
}

// When no tile is selected, selectedTile() gives 0 and std::max turns it into tile 1. If that tile
// does not exist, nothing is focused or scrolled.
void WorkstationConsole::focusChosenTile() {
    const int chosen = std::max(1, selectedTile());
    if (!ucWorkstations.contains(chosen)) return;
    scrollTileIntoView(chosen);
    modGlobalFunctions::funSetFocus(ucWorkstations[chosen]);
}

bool WorkstationConsole::anyActiveTile() const { return selectedTile() != 0; }

// Returns the first tile found with Active set, in the order indexes() yields them, and 0 when no
// tile is active.
int WorkstationConsole::selectedTile() const {
    for (int i : ucWorkstations.indexes())
        if (ucWorkstations[i]->Active()) return i;
    return 0;
}

// The test is by identity: w must be the very object objSelectedWorkstation points at. A copy with
// equal contents gives false. A missing mnuFunctions1 or window skips its own check; a present
// window must be visible and not minimized.
bool WorkstationConsole::isChatShown(const clsWorkstation& w) const {
    if (objSelectedWorkstation.get() != &w || !anyActiveTile()) return false;
    if (host.mnuFunctions1 && !host.mnuFunctions1->isChecked()) return false;
    return !host.window || (host.window->isVisible() && !host.window->isMinimized());
}

}  // namespace console
