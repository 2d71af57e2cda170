// The start-session pop-up shared by the cards and members tabs: the first
// available workstation, or a chosen workstation place. The tile area keeps
// the items' captions and enabled states; a click acts on the card or member
// selected on the tab in front.
#include "catalogue/catalogue_globals.h"
#include "catalogue/catalogue_handlers.h"
#include "catalogue/catalogue_ui.h"
#include "catalogue/list_grid.h"
#include "catalogue/list_rows.h"
#include "catalogue/tab_support.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/workstation.h"
#include "server/account_lookup.h"
#include "server/catalogue_lists.h"
#include "server/known_workstations.h"
#include "server/shown_places.h"
#include "server/operator_sessions.h"


using namespace catalogue;

namespace {
// The workstation place `index` shows (its menu item names it): the
// connected one, a visitor on it among them, or a record that stands for no
// connection (the session-open then fails).
std::shared_ptr<clsWorkstation> workstationOfPlace(int index) {
    const shownplaces::Place place = shownplaces::at(index);
    if (!place.entry && !place.visitor) throw AppError(9, QStringLiteral("Subscript out of range"));
    return shownplaces::workstationAt(index);
}
}  // namespace

namespace startsession {

void mnuCrdStartSessionWorkstation_Click(int index) {
    handle(QStringLiteral("frmMain.mnuCrdStartSessionWorkstation_ClickError"), [&] {
        Controls* c = ui();
        if (!c) return;
        const QString tab = c->link.selectedTab ? c->link.selectedTab() : QString();
        if (tab == QLatin1String("k2")) {
            if (lngSelCardIndex < 1 || lngSelCardIndex > colCards.count()) {
                modMessageManager::funMsg(19);
            } else {
                const auto card = colCards.at(lngSelCardIndex);
                if (tabs::maySessionStart(*card, &modFunctions::funCardInUse))
                    modFunctions::subWorkstationCrdSessionOpen(*workstationOfPlace(index), *card);
            }
            modGlobalFunctions::funSetFocus(c->fxgCards);
        } else if (tab == QLatin1String("k3")) {
            if (lngSelClientIndex < 1 || lngSelClientIndex > colClients.count()) {
                modMessageManager::funMsg(77);
            } else {
                const auto member = colClients.at(lngSelClientIndex);
                if (tabs::maySessionStart(*member, &modFunctions::funClientInUse))
                    modFunctions::subWorkstationCliSessionOpen(*workstationOfPlace(index), *member);
            }
            modGlobalFunctions::funSetFocus(c->fxgClients);
        }
    });
}

void mnuCrdStartSessionFirstCilent_Click() {
    handle(QStringLiteral("frmMain.mnuCrdStartSessionFirstCilent_ClickError"), [] {
        Controls* c = ui();
        if (!c) return;
        const QString tab = c->link.selectedTab ? c->link.selectedTab() : QString();
        if (tab == QLatin1String("k2")) cardstab::cmdCrdButtons_Click(6);
        else if (tab == QLatin1String("k3")) memberstab::cmdCliButtons_Click(6);
    });
}

}  // namespace startsession
