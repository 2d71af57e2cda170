#pragma once
// The card and member lists of the main window as the session engine sees
// them: the records in list order and what it asks of the grids that show
// them. The lists themselves (filling, drawing, refresh) set the hooks; until
// then a hook keeps the current row in memory and does nothing else.

#include "core/collection.h"
#include "core/records.h"

#include <functional>

// Card records keyed by the card number as text, member records keyed by
// login; the record at position r is shown on grid row r and its Index is r.
extern KeyedCollection<clsCard> colCards;
extern KeyedCollection<clsClient> colClients;

struct CatalogueHooks {
    // Current row of the card grid (0: no record row) and making a row
    // current, which runs the grid's row-change handler (selection, detail
    // panel).
    std::function<qint32()> cardsRow;
    std::function<void(qint32 row)> selectCardsRow;
    std::function<qint32()> clientsRow;
    std::function<void(qint32 row)> selectClientsRow;
    // Rebuild a list from the database; with the flag, pending events run
    // after each row.
    std::function<void(bool letEventsRun)> fillCards;
    std::function<void(bool letEventsRun)> fillClients;
    // Redraw the detail panel of the selected card or member.
    std::function<void()> updateUISelectedCard;
    std::function<void()> updateUISelectedClient;
};

CatalogueHooks& catalogueHooks();
// Back to the defaults (tests).
void resetCatalogueHooks();
