#pragma once
// The commands the cards and members tabs share, written once over the
// names of each tab: the recharge (and the member's modify), the history,
// enabling and disabling, and a session on the first available workstation.

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "catalogue/catalogue_ui.h"
#include "catalogue/list_rows.h"
#include "catalogue/tab_support.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "dialogs/dialog_openers.h"
#include "server/account_lookup.h"
#include "server/catalogue_lists.h"
#include "server/operator_sessions.h"
#include "server/recharge_selection.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>

namespace tabs {

struct CardTab {
    using Record = clsCard;
    static constexpr const char* kClickText = "frmMain.cmdCrdButtons_ClickError - Index: ";
    static constexpr qint32 kNoSelection = 19, kAskEnable = 66, kAskDisable = 65, kDialogType = 1;
    static KeyedCollection<clsCard>& list() { return colCards; }
    static qint32& selected() { return lngSelCardIndex; }
    static catalogue::ListGrid* grid(catalogue::Controls& c) { return c.fxgCards; }
    static QPushButton* button(catalogue::Controls& c, int i) { return c.cmdCrdButtons[i]; }
    static QAction* item(catalogue::Controls& c, int i) { return c.mnuCrd[i]; }
    static std::shared_ptr<clsCard>& dialogRecord() { return objSelectedCard; }
    static void fill(bool letEventsRun) { modFunctions::subFillCards(letEventsRun); }
    static void showSelected() { modFunctions::subUpdateUISelectedCard(); }
    static qint16 inUse(const clsCard& r, bool countUsedUp) { return modFunctions::funCardInUse(r, countUsedUp); }
    static std::shared_ptr<clsCard> liveRecord(const clsWorkstation& w) { return w.CurrentCard; }
    static void openSession(clsWorkstation& w, const clsCard& r) { modFunctions::subWorkstationCrdSessionOpen(w, r); }
    static QString name(const clsCard& r) { return QString::number(r.ID); }
    static bool writeActive(const clsCard& r, bool active) {
        dbdetail::requireOpen(rsCards);
        return dbMain.run(QStringLiteral("UPDATE cards SET active = ? WHERE ID = ?"), active, r.ID) > 0;
    }
    // The row shows the new state at once: the next refill compares with
    // the changed record and would find nothing to redraw.
    static void activeChanged(catalogue::Controls& c, int row, const clsCard& r) {
        catalogue::writeCardCells(c.fxgCards, row, r, catalogue::CardRowTexts());
    }
};

struct MemberTab {
    using Record = clsClient;
    static constexpr const char* kClickText = "frmMain.cmdCliButtons_ClickError - Index: ";
    static constexpr qint32 kNoSelection = 77, kAskEnable = 76, kAskDisable = 75, kDialogType = 2;
    static KeyedCollection<clsClient>& list() { return colClients; }
    static qint32& selected() { return lngSelClientIndex; }
    static catalogue::ListGrid* grid(catalogue::Controls& c) { return c.fxgClients; }
    static QPushButton* button(catalogue::Controls& c, int i) { return c.cmdCliButtons[i]; }
    static QAction* item(catalogue::Controls& c, int i) { return c.mnuCli[i]; }
    static std::shared_ptr<clsClient>& dialogRecord() { return objSelectedClient; }
    static void fill(bool letEventsRun) { modFunctions::subFillClients(letEventsRun); }
    static void showSelected() { modFunctions::subUpdateUISelectedClient(); }
    static qint16 inUse(const clsClient& r, bool countUsedUp) { return modFunctions::funClientInUse(r, countUsedUp); }
    static std::shared_ptr<clsClient> liveRecord(const clsWorkstation& w) { return w.CurrentClient; }
    static void openSession(clsWorkstation& w, const clsClient& r) { modFunctions::subWorkstationCliSessionOpen(w, r); }
    static QString name(const clsClient& r) { return r.login; }
    // Only the state: the rest of the row may have changed since the list was read.
    static bool writeActive(const clsClient& r, bool active) {
        dbdetail::requireOpen(rsClients);
        return dbMain.run(QStringLiteral("UPDATE clients SET active = ? WHERE login = ?"), active, r.login) > 0;
    }
    static void activeChanged(catalogue::Controls&, int, const clsClient&) {}
};

template <class Tab>
QString clickText(int index) {
    return QLatin1String(Tab::kClickText) + QString::number(index);
}

// The record on the selected row; nullptr when no row of the list is selected.
template <class Tab>
std::shared_ptr<typename Tab::Record> selectedRecord() {
    const qint32 row = Tab::selected();
    if (row < 1 || row > Tab::list().count()) return nullptr;
    return Tab::list().at(row);
}

template <class Tab>
void focusGrid(catalogue::Controls& c) {
    modGlobalFunctions::funSetFocus(Tab::grid(c));
}

// A command that opens a dialog: its button (and menu item) stay off until
// the dialog has closed, and come back on after a failure too.
template <class Tab, class F>
void withCommandOff(catalogue::Controls& c, int index, bool withMenuItem, F&& body) {
    const auto setCommand = [&](bool on) {
        Tab::button(c, index)->setEnabled(on);
        if (withMenuItem) Tab::item(c, index)->setEnabled(on);
    };
    catalogue::handle(
        clickText<Tab>(index),
        [&] {
            focusGrid<Tab>(c);
            setCommand(false);
            body();
            setCommand(true);
        },
        [&] { setCommand(true); });
}

// The dialog works on the live record of the session running on the account
// (counting a used-up session or not), else on the list's record read again.
template <class Tab>
void openAccountDialog(catalogue::Controls& c, int index, bool countUsedUp, bool refillLettingEventsRun, bool withMenuItem,
                       qint32 inactiveMessage, const std::function<void()>& open) {
    withCommandOff<Tab>(c, index, withMenuItem, [&] {
        auto record = selectedRecord<Tab>();
        if (!record) {
            modMessageManager::funMsg(Tab::kNoSelection);
            return;
        }
        if (const auto w = sessionengine::workstationAt(Tab::inUse(*record, countUsedUp))) {
            Tab::dialogRecord() = Tab::liveRecord(*w);
        } else {
            Tab::fill(refillLettingEventsRun);
            record = selectedRecord<Tab>();
            if (!record) throw AppError(9, QStringLiteral("Subscript out of range"));
            Tab::dialogRecord() = record;
        }
        if (!Tab::dialogRecord()->Active) {
            modMessageManager::funMsg(inactiveMessage);
            return;
        }
        open();
        Tab::fill(true);
        Tab::showSelected();
    });
}

template <class Tab>
void history(catalogue::Controls& c) {
    withCommandOff<Tab>(c, 5, true, [&] {
        if (!selectedRecord<Tab>()) {
            modMessageManager::funMsg(Tab::kNoSelection);
            return;
        }
        Tab::fill(true);
        const auto record = selectedRecord<Tab>();
        if (!record) throw AppError(9, QStringLiteral("Subscript out of range"));
        Tab::dialogRecord() = record;
        dialogs::openers().showCardHistory(c.window, Tab::kDialogType);
    });
}

// Buttons 3 (enable) and 4 (disable), with the database open. Disabling an
// account in use then offers to close its session; the account stays
// disabled whatever the answer. The list may be refilled while the question
// is open (its timer, a workstation's report): the account named in the
// question is read again from the list as it stands after the answer.
template <class Tab>
void setActive(catalogue::Controls& c, int index) {
    const bool enable = index == 3;
    catalogue::handle(clickText<Tab>(index), [&] {
        if (blnDBOpen) {
            const auto asked = selectedRecord<Tab>();
            if (!asked) {
                modMessageManager::funMsg(Tab::kNoSelection);
            } else if (modMessageManager::funMsg(enable ? Tab::kAskEnable : Tab::kAskDisable, Tab::name(*asked)) ==
                       modMessageManager::kYes) {
                if (!Tab::writeActive(*asked, enable)) return;  // the row is gone: nothing to show
                const QString key = Tab::name(*asked);
                const auto record = Tab::list().contains(key) ? Tab::list().item(key) : asked;
                record->Active = enable;
                if (const int row = Tab::list().indexOf(key)) Tab::activeChanged(c, row, *record);
                Tab::showSelected();
                if (!enable) {
                    if (const auto w = sessionengine::workstationAt(Tab::inUse(*record, false))) {
                        if (modMessageManager::funMsg(31, w->WorkstationName) == modMessageManager::kYes) closeSession(*w);
                    }
                }
            }
        }
        focusGrid<Tab>(c);
    });
}

// Button 6: the first available workstation in tile order, when the account
// may start a session.
template <class Tab>
void startOnFirstAvailable(catalogue::Controls& c) {
    catalogue::handle(clickText<Tab>(6), [&] {
        if (const auto record = selectedRecord<Tab>()) {
            if (maySessionStart(*record, &Tab::inUse)) {
                if (const auto w = firstAvailableWorkstation()) Tab::openSession(*w, *record);
            }
        } else {
            modMessageManager::funMsg(Tab::kNoSelection);
        }
        QCoreApplication::processEvents();
        Tab::showSelected();
        focusGrid<Tab>(c);
    });
}

}  // namespace tabs
