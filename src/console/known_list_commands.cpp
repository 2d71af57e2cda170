// The operator's commands on the café's list of workstations (making a
// workstation one of the café's, removing one that is off) and the window
// of the unpaid post-paid sessions.
#include "console/console.h"

#include "console/console_support.h"
#include "console/frm_unpaid_sessions.h"
#include "console/frm_wksn_place.h"
#include "console/uc_workstation.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/date_texts.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "core/workstation.h"
#include "server/known_workstations.h"
#include "server/shown_places.h"

#include <QMainWindow>
#include <algorithm>

namespace console {

namespace {
// The café's list is the administrator's, as the options that set its
// number of places are.
bool administrator() { return objCurrentUser.login.compare(conConstRecord.genAdminLogon, Qt::CaseInsensitive) == 0; }
}  // namespace

void WorkstationConsole::mnuWksnMakeCafes_Click() {
    guardShow(QStringLiteral("frmMain.mnuWksnMakeCafes_ClickError"), [&] {
        // The workstation chosen now, kept across the question.
        const std::shared_ptr<clsWorkstation> r = objSelectedWorkstation;
        const int place = selectedTile();
        if (!administrator() || r->ComputerMacAddress.isEmpty() || r->Key.isEmpty()) return;
        QString replaced;
        if (!colKnownWorkstations.contains(r->ComputerMacAddress) && colKnownWorkstations.count() >= lngWorkstationCount) {
            const std::optional<QString> chosen = frmWksnPlace::choose(host.window, *r);
            if (!chosen) {
                focusChosenTile();
                return;
            }
            replaced = *chosen;
        }
        if (!knownworkstations::makeCafes(*r, replaced)) modMessageManager::funMsg(0, res(11178, r->WorkstationName));
        subUpdateUIWorkstations();
        chooseTileOf(*r, place);
    });
}

void WorkstationConsole::mnuWksnRemoveKnown_Click() {
    guardShow(QStringLiteral("frmMain.mnuWksnRemoveKnown_ClickError"), [&] {
        const std::shared_ptr<clsWorkstation> r = objSelectedWorkstation;
        const int place = selectedTile();
        const auto entry = r->ComputerMacAddress.isEmpty() ? nullptr : colKnownWorkstations.item(r->ComputerMacAddress);
        if (!administrator() || !entry || !r->Key.isEmpty()) return;
        const QString question =
            modFunctions::funLoadResString(11177, entry->WorkstationName, entry->MacAddress,
                                           datetexts::generalDate(fromDayNumber(entry->DateLastConnection)));
        // A workstation that connected meanwhile stays: its tile shows it.
        if (modMessageManager::funMsg(11177, question) == modMessageManager::kYes)
            knownworkstations::remove(entry->MacAddress);
        subUpdateUIWorkstations();
        chooseTileOf(*r, place);
    });
}

void WorkstationConsole::mnuWksnUnpaid_Click() {
    guardShow(QStringLiteral("frmMain.mnuWksnUnpaid_ClickError"), [&] { frmUnpaidSessions::showOver(host.window); });
}

void WorkstationConsole::chooseTileOf(const clsWorkstation& record, int fallback) {
    int chosen = 0;
    const std::vector<shownplaces::Place>& places = shownplaces::arrange(ucWorkstations.size());
    for (size_t i = 0; i < places.size(); ++i)
        if (places[i].workstation.get() == &record) chosen = int(i) + 1;
    if (chosen == 0) chosen = std::clamp(fallback, 1, ucWorkstations.upperBound());
    selectTile(chosen);
    focusChosenTile();
}

}  // namespace console
