/*
 * Finds the next match in the card and member lists, deletes cards, and tells which workstation
 * holds a session on an account. The find functions take the grid's current row from the catalogue
 * hooks, scan with findNext, then select the hit or show a message. The in-use tests walk
 * colWorkstations in order through inUse. workstationAt turns the 1-based position inUse returns
 * back into a record. Each modFunctions entry runs inside guardRaise under its own error name.
 */
#include "server/account_lookup.h"

#include "core/app_error.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "server/catalogue_lists.h"
#include "server/session_booking.h"
#include "server/session_engine.h"
#include "server/session_support.h"

#include <functional>

namespace {

// Scans the positions after the current row, then from the top up to and
// including it; returns the matching record's Index, 0 when none.
template <class T>
qint32 findNext(const KeyedCollection<T>& list, qint32 currentRow, const std::function<bool(const T&)>& matches) {
    const qint32 n = list.count();
    // Example with 5 records and current row 3: the scan checks 4 and 5, then 1, 2 and 3, so the
    // current row comes last. A row of 0 scans 1 to 5 once.
    for (qint32 i = std::max(currentRow, 0) + 1; i <= n; ++i)
        if (matches(*list.at(i))) return list.at(i)->Index;
    for (qint32 i = 1; i <= std::min(currentRow, n); ++i)
        if (matches(*list.at(i))) return list.at(i)->Index;
    return 0;
}

bool contains(const QString& field, const QString& needle) {
    // The needle is already lowercase, so only the field is lowered. An empty needle matches
    // nothing, so an empty search always ends in the no-match message.
    return !needle.isEmpty() && field.toLower().contains(needle);
}

// The position of the first workstation (other than `except`) whose open
// session is of `type` and on the account `holds` tests.
qint16 inUse(qint16 type, bool countUsedUp, const std::function<bool(const clsWorkstation&)>& holds,
             const clsWorkstation* except = nullptr) {
    qint16 position = 0;
    for (const auto& e : colWorkstations) {
        // Each entry, skipped or not, counts toward the position, so it stays equal to the entry's
        // place in colWorkstations.
        ++position;
        const clsWorkstation& w = *e.item;
        if (&w == except || !sessionengine::holdsSession(w) || w.AuthenticationInProgress || w.SessionType != type ||
            !holds(w))
            continue;
        // A used-up session (state 8) without the flag is passed over, and the scan goes on to
        // later workstations.
        if (w.State != 8 || countUsedUp) return position;
    }
    return 0;
}

bool sameLogin(const clsWorkstation& w, const QString& login) {
    return w.CurrentClient->login.compare(login, Qt::CaseInsensitive) == 0;
}

}  // namespace

namespace modFunctions {

void subFindCard(const QString& text, bool extended) {
    guardRaise(QStringLiteral("modFunctions.subFindCardError"), [&] {
        const QString needle = text.trimmed().toLower();
        const qint32 row = colCards.isEmpty() ? 0
                                              : findNext<clsCard>(colCards, catalogueHooks().cardsRow(), [&](const clsCard& c) {
                                                    return contains(QString::number(c.ID), needle) ||
                                                           (extended && contains(c.Comment, needle));
                                                });
        if (row == 0) modMessageManager::funMsg(17);
        else catalogueHooks().selectCardsRow(row);
    });
}

void subFindClient(const QString& text, bool extended) {
    guardRaise(QStringLiteral("modFunctions.subFindClientError"), [&] {
        const QString needle = text.trimmed().toLower();
        const qint32 row =
            colClients.isEmpty() ? 0
                                 : findNext<clsClient>(colClients, catalogueHooks().clientsRow(), [&](const clsClient& c) {
                                       return contains(c.login, needle) ||
                                              (extended && (contains(c.FullName, needle) || contains(c.Comment, needle)));
                                   });
        if (row == 0) modMessageManager::funMsg(81);
        else catalogueHooks().selectClientsRow(row);
    });
}

void subCardDelete(const clsCard& card) {
    guardRaise(QStringLiteral("modFunctions.subCardDeleteError"), [&] {
        if (modMessageManager::funMsg(18) != modMessageManager::kYes) return;
        dbdetail::requireOpen(rsCards);
        bool deleted = false;
        {
            // The delete and its event share one transaction; without commit() the destructor
            // rolls back. The block closes before the message and the refill, so no transaction
            // stays open across a nested event loop.
            sqlite::Transaction tr(dbMain);
            deleted = dbMain.run(QStringLiteral("DELETE FROM cards WHERE ID = ?"), card.ID) > 0;
            if (deleted) {
                sessionsupport::addEvent(EventTypeCode::CardDeleted, 0, card.ID, QString(), 0,
                                         modFunctions::funLoadResString(10342),
                                         EventTypeCode::level(EventTypeCode::CardDeleted));
                tr.commit();
            }
        }
        // No row had the ID: message 17 is shown and the list is not refilled.
        if (!deleted) {
            modMessageManager::funMsg(17);
            return;
        }
        catalogueHooks().fillCards(true);
    });
}

qint16 funCardInUse(const clsCard& card, bool countUsedUp) {
    return guardRaise(QStringLiteral("modFunctions.funCardInUseError"), [&] {
        // Cards use session type 2 and members type 4, as in accountHolder. The self-service test
        // uses type 5 and compares the workstation's Key to the account login.
        return inUse(2, countUsedUp, [&](const clsWorkstation& w) { return w.CurrentCard->ID == card.ID; });
    });
}

qint16 funClientInUse(const clsClient& client, bool countUsedUp) {
    return guardRaise(QStringLiteral("modFunctions.funClientInUseError"), [&] {
        return inUse(4, countUsedUp, [&](const clsWorkstation& w) { return sameLogin(w, client.login); });
    });
}

qint16 funSelfServicePrePaidRunning(const clsClient& account, bool countUsedUp) {
    return guardRaise(QStringLiteral("modFunctions.funSelfServicePrePaidRunningError"), [&] {
        return inUse(5, countUsedUp, [&](const clsWorkstation& w) { return w.Key == account.login; });
    });
}

void subForceCardUpdate(clsWorkstation& w) {
    guardRaise(QStringLiteral("modFunctions.subForceCardUpdateError"), [&] {
        dbdetail::requireOpen(rsCards);
        booking::writeCreditNow(w);
    });
}

void subForceClientUpdate(clsWorkstation& w) {
    guardRaise(QStringLiteral("modFunctions.subForceClientUpdateError"), [&] {
        dbdetail::requireOpen(rsClients);
        booking::writeCreditNow(w);
    });
}

}  // namespace modFunctions

namespace sessionengine {
std::shared_ptr<clsWorkstation> accountHolder(const clsWorkstation& w, qint16 type, qint32 card, const QString& login) {
    qint16 position = 0;
    // A card of 0, an empty login or any other type skips the scan and leaves position 0, which
    // workstationAt turns into nullptr.
    if (type == 2 && card != 0)
        position = inUse(2, true, [&](const clsWorkstation& o) { return o.CurrentCard->ID == card; }, &w);
    else if (type == 4 && !login.isEmpty())
        position = inUse(4, true, [&](const clsWorkstation& o) { return sameLogin(o, login); }, &w);
    return workstationAt(position);
}

std::shared_ptr<clsWorkstation> workstationAt(qint16 position) {
    // Range-checked, so 0 or a position past the end yields nullptr instead of an error.
    return position >= 1 && position <= colWorkstations.count() ? colWorkstations.at(position) : nullptr;
}
}  // namespace sessionengine
