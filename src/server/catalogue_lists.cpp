/*
 * Defines the card and member collections and a hook table whose defaults keep the current rows in
 * file-local variables and do nothing else.
 */
#include "server/catalogue_lists.h"

KeyedCollection<clsCard> colCards;
KeyedCollection<clsClient> colClients;

namespace {
qint32 cardsRow = 0;
qint32 clientsRow = 0;

CatalogueHooks defaults() {
    CatalogueHooks h;
    h.cardsRow = [] { return cardsRow; };
    h.selectCardsRow = [](qint32 row) { cardsRow = row; };
    h.clientsRow = [] { return clientsRow; };
    h.selectClientsRow = [](qint32 row) { clientsRow = row; };
    h.fillCards = [](bool) {};
    h.fillClients = [](bool) {};
    h.updateUISelectedCard = [] {};
    h.updateUISelectedClient = [] {};
    return h;
}
}  // namespace

CatalogueHooks& catalogueHooks() {
    static CatalogueHooks hooks = defaults();
    return hooks;
}

void resetCatalogueHooks() {
    // Zeroed here too, because the fresh defaults read these same variables.
    cardsRow = clientsRow = 0;
    catalogueHooks() = defaults();
}
