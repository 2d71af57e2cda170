// The handlers of the list pages connected to their controls.
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "catalogue/catalogue_handlers.h"
#include "catalogue/catalogue_ui.h"
#include "catalogue/list_grid.h"
#include "core/menu_button.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <functional>

namespace {
using namespace catalogue;

// Events of one control as handlers see them; the filter lives as long as
// the control. A handler returns true to keep the event from the control.
class EventHooks : public QObject {
public:
    using Handler = std::function<bool(QEvent*)>;
    // A control gets at most one hook object, made on its first call and parented to it. A later
    // handler for the same event type replaces the earlier one, because QHash::insert overwrites
    // the key.
    static void on(QObject* target, QEvent::Type type, Handler handler) {
        EventHooks* hooks = nullptr;
        for (QObject* child : target->children())
            if (auto* mine = dynamic_cast<EventHooks*>(child)) hooks = mine;
        if (!hooks) {
            hooks = new EventHooks(target);
            target->installEventFilter(hooks);
        }
        hooks->handlers_.insert(type, std::move(handler));
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const auto it = handlers_.constFind(event->type());
        // Event types with no handler reach the control unchanged.
        return it != handlers_.constEnd() && (*it)(event);
    }

private:
    // Only on() creates the object, and it installs the object as the filter of its parent.
    explicit EventHooks(QObject* parent) : QObject(parent) {}
    QHash<int, Handler> handlers_;
};

// The focus handlers never consume the event. No FocusOut hook is installed when lostFocus is
// empty.
void onFocus(QWidget* w, const std::function<void()>& gotFocus, const std::function<void()>& lostFocus = {}) {
    EventHooks::on(w, QEvent::FocusIn, [gotFocus](QEvent*) {
        gotFocus();
        return false;
    });
    if (lostFocus)
        EventHooks::on(w, QEvent::FocusOut, [lostFocus](QEvent*) {
            lostFocus();
            return false;
        });
}

// A button that opens a menu asks for it by the mouse, the keyboard or a
// reader alike (core/menu_button.h).
void onMenuRequest(QPushButton* button, const std::function<void()>& handler) {
    // A button that is no MenuButton gets no handler here, since qobject_cast then returns null.
    if (auto* opener = qobject_cast<MenuButton*>(button)) QObject::connect(opener, &MenuButton::menuRequested, opener, handler);
}

template <class F>
void eachItem(const ControlArray<QAction>& items, QObject* context, F handler) {
    // Separators get no handler, and the index passed is the array key, not the position, so gaps
    // among the keys pass through unchanged.
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it.value()->isSeparator()) continue;
        const int index = it.key();
        QObject::connect(it.value(), &QAction::triggered, context, [handler, index] { handler(index); });
    }
}

// A list entered by the keyboard with no row chosen yet chooses the row the
// keyboard is on, as a click on it does: a row the operator hears and sees
// current, whose commands answered that none was chosen (and Down went on
// to the row after it).
void clickOnKeyboardEntry(ListGrid* g, const std::function<void(int row)>& click) {
    // The row passed is the grid's current row when the signal arrives.
    QObject::connect(g, &ListGrid::enteredByKeyboard, g, [g, click] { click(g->row()); });
}

void connectCards(Controls& c) {
    QWidget* w = c.window;
    ListGrid* g = c.fxgCards;
    QObject::connect(g, &ListGrid::rowColChange, w, &cardstab::fxgCards_RowColChange);
    QObject::connect(g, &ListGrid::clicked, w, &cardstab::fxgCards_Click);
    // The keyboard's entry goes through fxgCards_Click, which selects only while lngSelCardIndex
    // is 0.
    clickOnKeyboardEntry(g, &cardstab::fxgCards_Click);
    QObject::connect(g, &ListGrid::doubleClicked, w, &cardstab::fxgCards_DblClick);
    QObject::connect(g, &ListGrid::gotFocus, w, &cardstab::fxgCards_GotFocus);
    QObject::connect(g, &ListGrid::mouseDown, w, &cardstab::fxgCards_MouseDown);
    QObject::connect(g, &ListGrid::contextMenuKey, w, &cardstab::fxgCards_MenuKey);
    for (auto it = c.cmdCrdButtons.begin(); it != c.cmdCrdButtons.end(); ++it) {
        const int index = it.key();
        QObject::connect(it.value(), &QPushButton::clicked, w, [index] { cardstab::cmdCrdButtons_Click(index); });
        // Every button is hooked, but only index 7 answers its menu request
        // (cmdCrdButtons_MouseDown).
        onMenuRequest(it.value(), [index] { cardstab::cmdCrdButtons_MouseDown(index); });
    }
    QObject::connect(c.cmdCrdDelete, &QPushButton::clicked, w, &cardstab::cmdCrdDelete_Click);
    QObject::connect(c.cmdCrdFind, &QPushButton::clicked, w, &cardstab::cmdCrdFind_Click);
    eachItem(c.mnuCrd, w, &cardstab::mnuCrd_Click);
    eachItem(c.mnuCrdDD, w, &cardstab::mnuCrdDD_Click);
    // Besides the operator's choice, this also fires when subUpdateUISelectedCard sets the type.
    QObject::connect(c.cmbCrdType, &QComboBox::currentIndexChanged, w, &cardstab::cmbCrdType_Change);
    onFocus(c.cmbCrdType, &cardstab::cmbCrdType_GotFocus);
    QObject::connect(c.txtCrdComment, &QLineEdit::textChanged, w, &cardstab::txtCrdComment_Change);
    onFocus(c.txtCrdComment, &cardstab::txtCrdComment_GotFocus);
    onFocus(c.txtCrdFindNum, &cardstab::txtCrdFindNum_GotFocus);
    // The lambda leaves manual false, so the ticks follow the timer's rule of showing a repeated
    // failure once.
    QObject::connect(c.tmrCrdRefresh, &ListTimer::timeout, w, [] { frmMainLists::tmrCrdRefresh_Timer(); });
}

void connectMembers(Controls& c) {
    QWidget* w = c.window;
    ListGrid* g = c.fxgClients;
    QObject::connect(g, &ListGrid::rowColChange, w, &memberstab::fxgClients_RowColChange);
    QObject::connect(g, &ListGrid::clicked, w, &memberstab::fxgClients_Click);
    clickOnKeyboardEntry(g, &memberstab::fxgClients_Click);
    QObject::connect(g, &ListGrid::doubleClicked, w, &memberstab::fxgClients_DblClick);
    QObject::connect(g, &ListGrid::mouseDown, w, &memberstab::fxgClients_MouseDown);
    QObject::connect(g, &ListGrid::contextMenuKey, w, &memberstab::fxgClients_MenuKey);
    for (auto it = c.cmdCliButtons.begin(); it != c.cmdCliButtons.end(); ++it) {
        const int index = it.key();
        QObject::connect(it.value(), &QPushButton::clicked, w, [index] { memberstab::cmdCliButtons_Click(index); });
        onMenuRequest(it.value(), [index] { memberstab::cmdCliButtons_MouseDown(index); });
    }
    QObject::connect(c.cmdCliFind, &QPushButton::clicked, w, &memberstab::cmdCliFind_Click);
    onFocus(c.txtCliFind, &memberstab::txtCliFind_GotFocus);
    eachItem(c.mnuCli, w, &memberstab::mnuCli_Click);
    eachItem(c.mnuCliDD, w, &memberstab::mnuCliDD_Click);
    QObject::connect(c.mnuCliModifyModifyDD, &QAction::triggered, w, &memberstab::mnuCliModifyModifyDD_Click);
    QObject::connect(c.mnuCliModifyDeleteDD, &QAction::triggered, w, &memberstab::mnuCliModifyDeleteDD_Click);
    QObject::connect(c.tmrCliRefresh, &ListTimer::timeout, w, [] { frmMainLists::tmrCliRefresh_Timer(); });
}

void connectStartSession(Controls& c) {
    QObject::connect(c.mnuCrdStartSessionFirstCilent, &QAction::triggered, c.window,
                     &startsession::mnuCrdStartSessionFirstCilent_Click);
    for (auto it = c.mnuCrdStartSessionWorkstation.begin(); it != c.mnuCrdStartSessionWorkstation.end(); ++it) {
        // Workstation items with a key below 1 get no handler.
        if (it.key() < 1) continue;
        const int index = it.key();
        QObject::connect(it.value(), &QAction::triggered, c.window,
                         [index] { startsession::mnuCrdStartSessionWorkstation_Click(index); });
    }
}

void connectPending(Controls& c) {
    QWidget* w = c.window;
    QObject::connect(c.cmdCrdPendingEnable, &QPushButton::clicked, w, &pendingcards::cmdCrdPendingEnable_Click);
    QLineEdit* box = c.txtCrdPending;
    QObject::connect(box, &QLineEdit::textChanged, w, &pendingcards::txtCrdPending_Change);
    // KeyDown sees every key. A key with Ctrl held reaches the box without KeyPress; for any other
    // key, KeyPress's result decides whether the box gets it.
    EventHooks::on(box, QEvent::KeyPress, [](QEvent* e) {
        auto* key = static_cast<QKeyEvent*>(e);
        pendingcards::txtCrdPending_KeyDown(key->key());
        // A shortcut (Ctrl with a letter) is no character typed.
        if (key->modifiers() & Qt::ControlModifier) return false;
        return pendingcards::txtCrdPending_KeyPress(key->key(), key->text());
    });
    EventHooks::on(box, QEvent::KeyRelease, [](QEvent* e) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Auto-repeated releases are skipped, so KeyUp runs once for each real release.
        if (!key->isAutoRepeat()) pendingcards::txtCrdPending_KeyUp(key->key());
        return false;
    });
    onFocus(box, &pendingcards::txtCrdPending_GotFocus, &pendingcards::txtCrdPending_LostFocus);
    ListGrid* g = c.fxgCrdPending;
    QObject::connect(g, &ListGrid::clicked, w, &pendingcards::fxgCrdPending_Click);
    QObject::connect(g, &ListGrid::doubleClicked, w, &pendingcards::fxgCrdPending_DblClick);
    QObject::connect(g, &ListGrid::gotFocus, w, &pendingcards::fxgCrdPending_GotFocus);
    QObject::connect(g, &ListGrid::lostFocus, w, &pendingcards::fxgCrdPending_LostFocus);
    QObject::connect(g, &ListGrid::rowColChange, w, &pendingcards::fxgCrdPending_RowColChange);
    // A click on the chosen row offers its number again; the keyboard's
    // entry only chooses.
    clickOnKeyboardEntry(g, [](int row) {
        if (lngSelPendingCardRow == 0) pendingcards::fxgCrdPending_Click(row);
    });
}

void connectGoods(Controls& c) {
    QWidget* w = c.window;
    QObject::connect(c.fxgServices, &ListGrid::clicked, w, &countersale::fxgServices_Click);
    QObject::connect(c.fxgServices, &ListGrid::rowColChange, w, &countersale::fxgServices_RowColChange);
    // Only a row that shows an article: the rows of a list not filled yet are blank.
    clickOnKeyboardEntry(c.fxgServices, [](int row) {
        if (row <= colServices.count()) countersale::fxgServices_Click(row);
    });
    QObject::connect(c.txtServicesControlsQuantity, &QLineEdit::textChanged, w, &countersale::txtServicesControlsQuantity_Change);
    QSpinBox* spinner = c.udServicesControlsQuantity;
    // The range is set before valueChanged is connected, so a value changed by setRange reaches no
    // handler.
    spinner->setRange(0, 1000);
    spinner->setSingleStep(1);
    QObject::connect(spinner, &QSpinBox::valueChanged, w, &countersale::udServicesControlsQuantity_Change);
    QObject::connect(c.cmdServicesCollect, &QPushButton::clicked, w, &countersale::cmdServicesCollect_Click);
    QObject::connect(c.mnuServicesCollect, &QAction::triggered, w, &countersale::mnuServicesCollect_Click);
}
}  // namespace

namespace handlers {
// Meant to run once per attached window: a second run would connect every signal twice, except the
// event hooks, which replace their handlers.
void connectAll(Controls& c) {
    connectCards(c);
    connectMembers(c);
    connectStartSession(c);
    connectPending(c);
    connectGoods(c);
}
}  // namespace handlers
