#pragma once
// The main window's controls the lists work on, and what else the main window
// lends them. The shell attaches its window once it is built: the controls are
// found by their design names (element i of a control array is "<name>_<i>")
// and kept as typed pointers; the list handlers are connected to them and the
// session engine's catalogue hooks are set. Until then (and in layers that
// never attach) the lists' procedures change nothing.

#include "core/control_array.h"

#include <QObject>
#include <QTimer>
#include <functional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;

namespace catalogue {

class ListGrid;

// What the lists need of the main window beyond its controls.
struct MainWindowLink {
    // Key of the function tab in front: "k2" cards, "k3" members.
    std::function<QString()> selectedTab;
    // Makes the button the one Enter presses on the page.
    std::function<void(QPushButton*)> setDefaultButton;
    // Lays the cards page out again (the pending-card frame comes and goes).
    std::function<void()> resizeCards;
};

// A timer that ticks while it is enabled and its interval is above 0, as the
// refresh timers of the lists are specified: an interval of 0 stops it
// without disabling it.
class ListTimer : public QObject {
    Q_OBJECT
public:
    explicit ListTimer(const QString& name, QObject* parent = nullptr);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int interval() const { return interval_; }
    void setInterval(int ms);
    // Whether it ticks (enabled, interval above 0).
    bool isActive() const { return timer_.isActive(); }

signals:
    void timeout();

private:
    void apply();
    QTimer timer_;
    bool enabled_ = true;
    int interval_ = 20000;
};

struct Controls {
    QWidget* window = nullptr;  // owner of the dialogs and pop-ups
    QWidget* tbsFunctions = nullptr;
    MainWindowLink link;

    // Cards page.
    QLineEdit* txtCrdFindNum = nullptr;
    QPushButton* cmdCrdFind = nullptr;
    QFrame* shpCrdListBorder = nullptr;
    ListGrid* fxgCards = nullptr;
    QLabel* lblCrdListTotal = nullptr;
    QLabel* lbl18 = nullptr;  // the total's caption
    QFrame* fraCrdPending = nullptr;
    QFrame* shpCrdPending = nullptr;
    QLineEdit* txtCrdPending = nullptr;
    QPushButton* cmdCrdPendingEnable = nullptr;
    ListGrid* fxgCrdPending = nullptr;
    ControlArray<QLabel> lblCrdSel;
    QLabel* imgCrdStateActive = nullptr;
    QLabel* imgCrdStateInactive = nullptr;
    QComboBox* cmbCrdType = nullptr;
    QLineEdit* txtCrdComment = nullptr;
    ControlArray<QPushButton> cmdCrdButtons;
    QPushButton* cmdCrdDelete = nullptr;
    ControlArray<QAction> mnuCrd;
    QMenu* mnuCrdDropDown = nullptr;
    ControlArray<QAction> mnuCrdDD;
    QMenu* mnuCrdStartSessionDropdown = nullptr;
    QAction* mnuCrdStartSessionFirstCilent = nullptr;
    ControlArray<QAction> mnuCrdStartSessionWorkstation;  // 0 the separator, 1 to 20

    // Members page.
    QLineEdit* txtCliFind = nullptr;
    QPushButton* cmdCliFind = nullptr;
    QFrame* shpCliListBorder = nullptr;
    ListGrid* fxgClients = nullptr;
    QLabel* lblCliListTotal = nullptr;
    QLabel* lbl34 = nullptr;  // the total's caption
    QLabel* lbl40 = nullptr;  // caption of the expiry date
    ControlArray<QLabel> lblCliSel;
    QLabel* imgCliEnabled = nullptr;
    QLabel* imgCliDisabled = nullptr;
    ControlArray<QPushButton> cmdCliButtons;
    ControlArray<QAction> mnuCli;
    QMenu* mnuCliDropDown = nullptr;
    ControlArray<QAction> mnuCliDD;
    QMenu* mnuCliModifyDropDown = nullptr;
    QAction* mnuCliModifyModifyDD = nullptr;
    QAction* mnuCliModifyDeleteDD = nullptr;

    // Goods page.
    ListGrid* fxgServices = nullptr;
    ControlArray<QLabel> lblServSel;
    QLineEdit* txtServicesControlsQuantity = nullptr;
    QSpinBox* udServicesControlsQuantity = nullptr;
    QPushButton* cmdServicesCollect = nullptr;
    QAction* mnuServicesCollect = nullptr;

    // The refresh timers of the card and member lists.
    ListTimer* tmrCrdRefresh = nullptr;
    ListTimer* tmrCliRefresh = nullptr;
};

// The attached controls; nullptr while no window is attached.
Controls* ui();
// Finds the controls under `window`, connects the handlers, starts the
// refresh timers (20 s until the set-up reads their settings) and sets the
// catalogue hooks. A control the window lacks raises an error.
void attach(QWidget* window, const MainWindowLink& link);
// Forgets the window and puts the catalogue hooks back (tests).
void detach();

}  // namespace catalogue
