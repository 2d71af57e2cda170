/*
 * The shared list state starts with no selection in each list and 19 rows in the card grid.
 */
#include "catalogue/catalogue_globals.h"

qint32 lngSelCardIndex = 0;
qint32 lngSelClientIndex = 0;
qint32 lngSelServiceIndex = 0;
qint32 lngSelPendingCardRow = 0;
qint16 intEmptyGridRows = 19;

KeyedCollection<clsService> colServices;

bool blnCrdPendingTextFocus = false;
bool blnCrdPendingGridFocus = false;
bool blnCrdPendingCompleting = false;
