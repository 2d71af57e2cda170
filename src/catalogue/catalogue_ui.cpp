/*
 * Connects the shell's main window to the lists. attach looks up each named control and numbered
 * control array under the window and keeps typed pointers in one file-wide Controls object. It
 * then creates the two refresh timers, wires the handlers and installs the catalogue hooks. ui()
 * and the hooks all read that shared object, so the hooks return 0 or do nothing while no window
 * is attached. attach detaches any earlier window first, and the window's destruction triggers
 * detach, which deletes the timers, drops the controls and resets the hooks. ListTimer wraps a
 * QTimer so that its enabled flag and its interval together decide whether it runs.
 */
#include "catalogue/catalogue_ui.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_handlers.h"
#include "catalogue/list_grid.h"
#include "core/app_error.h"
#include "server/catalogue_lists.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <memory>

namespace catalogue {

// The constructor calls apply at once, so with the defaults (enabled, 20000 ms) a new ListTimer
// ticks immediately; the QTimer's timeout is forwarded as the class's own signal.
ListTimer::ListTimer(const QString& name, QObject* parent) : QObject(parent) {
    setObjectName(name);
    connect(&timer_, &QTimer::timeout, this, &ListTimer::timeout);
    apply();
}

void ListTimer::setEnabled(bool enabled) {
    // Returns early only when the flag is unchanged and the QTimer's running state already matches
    // "enabled with an interval above 0"; otherwise apply reconciles them, e.g. enabling a timer
    // whose interval is 0 leaves it stopped.
    if (enabled == enabled_ && (timer_.isActive() == (enabled && interval_ > 0))) return;
    enabled_ = enabled;
    apply();
}

// Always goes through apply: a different positive interval restarts the count, the same one leaves
// a running timer alone, and 0 or less stops it while enabled_ stays true.
void ListTimer::setInterval(int ms) {
    interval_ = ms;
    apply();
}

void ListTimer::apply() {
    if (enabled_ && interval_ > 0) {
        // Enabling a running timer leaves its count alone; a new interval restarts it.
        if (timer_.isActive() && timer_.interval() == interval_) return;
        timer_.start(interval_);
    } else {
        timer_.stop();
    }
}

namespace {
// The one set of controls shared by ui(), the hooks and detach; null while no window is attached.
std::unique_ptr<Controls> attached;

template <class T>
T* find(QWidget* window, const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found) throw AppError(424, QStringLiteral("The main window has no control '%1'").arg(name));
    return found;
}

// The elements first..last of a control array that the window holds.
template <class T>
void findArray(QWidget* window, ControlArray<T>& array, const QString& name, int first, int last) {
    // E.g. name "mnuCrd" with 0..11 tries "mnuCrd_0" to "mnuCrd_11"; gaps are skipped, and only an
    // array with no element at all raises error 424.
    for (int i = first; i <= last; ++i)
        if (T* found = window->findChild<T*>(name + u'_' + QString::number(i))) array.add(i, found);
    if (array.size() == 0) throw AppError(424, QStringLiteral("The main window has no control array '%1'").arg(name));
}

// A failed lookup throws with c only partly filled; attach then discards it, because attached is
// assigned only after resolve returns.
void resolve(QWidget* w, Controls& c) {
    c.window = w;
    c.tbsFunctions = find<QWidget>(w, QStringLiteral("tbsFunctions"));

    c.txtCrdFindNum = find<QLineEdit>(w, QStringLiteral("txtCrdFindNum"));
    c.cmdCrdFind = find<QPushButton>(w, QStringLiteral("cmdCrdFind"));
    c.shpCrdListBorder = find<QFrame>(w, QStringLiteral("shpCrdListBorder"));
    c.fxgCards = find<ListGrid>(w, QStringLiteral("fxgCards"));
    c.lblCrdListTotal = find<QLabel>(w, QStringLiteral("lblCrdListTotal"));
    c.lbl18 = find<QLabel>(w, QStringLiteral("lbl_18"));
    c.fraCrdPending = find<QFrame>(w, QStringLiteral("fraCrdPending"));
    c.shpCrdPending = find<QFrame>(w, QStringLiteral("shpCrdPending"));
    c.txtCrdPending = find<QLineEdit>(w, QStringLiteral("txtCrdPending"));
    c.cmdCrdPendingEnable = find<QPushButton>(w, QStringLiteral("cmdCrdPendingEnable"));
    c.fxgCrdPending = find<ListGrid>(w, QStringLiteral("fxgCrdPending"));
    findArray(w, c.lblCrdSel, QStringLiteral("lblCrdSel"), 0, 5);
    c.imgCrdStateActive = find<QLabel>(w, QStringLiteral("imgCrdStateActive"));
    c.imgCrdStateInactive = find<QLabel>(w, QStringLiteral("imgCrdStateInactive"));
    c.cmbCrdType = find<QComboBox>(w, QStringLiteral("cmbCrdType"));
    c.txtCrdComment = find<QLineEdit>(w, QStringLiteral("txtCrdComment"));
    findArray(w, c.cmdCrdButtons, QStringLiteral("cmdCrdButtons"), 0, 7);
    c.cmdCrdDelete = find<QPushButton>(w, QStringLiteral("cmdCrdDelete"));
    findArray(w, c.mnuCrd, QStringLiteral("mnuCrd"), 0, 11);
    c.mnuCrdDropDown = find<QMenu>(w, QStringLiteral("mnuCrdDropDown"));
    findArray(w, c.mnuCrdDD, QStringLiteral("mnuCrdDD"), 0, 11);
    c.mnuCrdStartSessionDropdown = find<QMenu>(w, QStringLiteral("mnuCrdStartSessionDropdown"));
    c.mnuCrdStartSessionFirstCilent = find<QAction>(w, QStringLiteral("mnuCrdStartSessionFirstCilent"));
    findArray(w, c.mnuCrdStartSessionWorkstation, QStringLiteral("mnuCrdStartSessionWorkstation"), 0, 20);

    c.txtCliFind = find<QLineEdit>(w, QStringLiteral("txtCliFind"));
    c.cmdCliFind = find<QPushButton>(w, QStringLiteral("cmdCliFind"));
    c.shpCliListBorder = find<QFrame>(w, QStringLiteral("shpCliListBorder"));
    c.fxgClients = find<ListGrid>(w, QStringLiteral("fxgClients"));
    c.lblCliListTotal = find<QLabel>(w, QStringLiteral("lblCliListTotal"));
    c.lbl34 = find<QLabel>(w, QStringLiteral("lbl_34"));
    c.lbl40 = find<QLabel>(w, QStringLiteral("lbl_40"));
    findArray(w, c.lblCliSel, QStringLiteral("lblCliSel"), 0, 8);
    c.imgCliEnabled = find<QLabel>(w, QStringLiteral("imgCliEnabled"));
    c.imgCliDisabled = find<QLabel>(w, QStringLiteral("imgCliDisabled"));
    findArray(w, c.cmdCliButtons, QStringLiteral("cmdCliButtons"), 0, 8);
    findArray(w, c.mnuCli, QStringLiteral("mnuCli"), 0, 10);
    c.mnuCliDropDown = find<QMenu>(w, QStringLiteral("mnuCliDropDown"));
    findArray(w, c.mnuCliDD, QStringLiteral("mnuCliDD"), 0, 10);
    c.mnuCliModifyDropDown = find<QMenu>(w, QStringLiteral("mnuCliModifyDropDown"));
    c.mnuCliModifyModifyDD = find<QAction>(w, QStringLiteral("mnuCliModifyModifyDD"));
    c.mnuCliModifyDeleteDD = find<QAction>(w, QStringLiteral("mnuCliModifyDeleteDD"));

    c.fxgServices = find<ListGrid>(w, QStringLiteral("fxgServices"));
    findArray(w, c.lblServSel, QStringLiteral("lblServSel"), 0, 3);
    c.txtServicesControlsQuantity = find<QLineEdit>(w, QStringLiteral("txtServicesControlsQuantity"));
    c.udServicesControlsQuantity = find<QSpinBox>(w, QStringLiteral("udServicesControlsQuantity"));
    c.cmdServicesCollect = find<QPushButton>(w, QStringLiteral("cmdServicesCollect"));
    c.mnuServicesCollect = find<QAction>(w, QStringLiteral("mnuServicesCollect"));
}

void setHooks() {
    CatalogueHooks& h = catalogueHooks();
    // The row getters return 0 when detached; the selectors set the grid's row and then run that
    // page's row-change handler so the selection panel follows, and do nothing when detached.
    h.cardsRow = [] { return attached ? attached->fxgCards->row() : 0; };
    h.selectCardsRow = [](qint32 row) {
        if (!attached) return;
        attached->fxgCards->setRow(row);
        cardstab::fxgCards_RowColChange();
    };
    h.clientsRow = [] { return attached ? attached->fxgClients->row() : 0; };
    h.selectClientsRow = [](qint32 row) {
        if (!attached) return;
        attached->fxgClients->setRow(row);
        memberstab::fxgClients_RowColChange();
    };
    h.fillCards = [](bool letEventsRun) { modFunctions::subFillCards(letEventsRun); };
    h.fillClients = [](bool letEventsRun) { modFunctions::subFillClients(letEventsRun); };
    h.updateUISelectedCard = [] { modFunctions::subUpdateUISelectedCard(); };
    h.updateUISelectedClient = [] { modFunctions::subUpdateUISelectedClient(); };
}
}  // namespace

Controls* ui() { return attached.get(); }

void attach(QWidget* window, const MainWindowLink& link) {
    // Detaching first deletes the old timers and resets the hooks before the new controls replace
    // them.
    detach();
    auto c = std::make_unique<Controls>();
    resolve(window, *c);
    c->link = link;
    // The timers have no parent; detach deletes them explicitly.
    c->tmrCrdRefresh = new ListTimer(QStringLiteral("tmrCrdRefresh"));
    c->tmrCliRefresh = new ListTimer(QStringLiteral("tmrCliRefresh"));
    // The controls move into attached before connectAll and setHooks, since the hooks reach them
    // through this shared pointer.
    attached = std::move(c);
    handlers::connectAll(*attached);
    setHooks();
    // Nothing reaches the controls of a window that is gone.
    QObject::connect(window, &QObject::destroyed, attached->tmrCrdRefresh, [window] {
        if (attached && attached->window == window) detach();
    });
}

// With nothing attached it only resets the hooks; the timers are deleted by hand because Controls
// holds them as raw pointers.
void detach() {
    if (attached) {
        delete attached->tmrCrdRefresh;
        delete attached->tmrCliRefresh;
    }
    attached.reset();
    resetCatalogueHooks();
}

}  // namespace catalogue
