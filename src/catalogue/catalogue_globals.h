#pragma once
// The state the card, member, pending-card and goods lists share with the
// rest of the main window and with the card and member dialogs. A selection
// is a grid row number (the position in its list), 0 meaning none; it is kept
// across refills.

#include "core/collection.h"
#include "core/records.h"

#include <QtGlobal>

extern qint32 lngSelCardIndex;
extern qint32 lngSelClientIndex;
extern qint32 lngSelServiceIndex;
extern qint32 lngSelPendingCardRow;
// Data rows the card grid shows at once: 19 until the cards page is laid out,
// then kept by its layout. An empty card or member table gets as many rows.
extern qint16 intEmptyGridRows;

// The goods, in grid order; the key of item i is i as text.
extern KeyedCollection<clsService> colServices;

// The pending-card number box has the focus, the pending grid has it, and
// the box's completion is being written (its change must not search again).
extern bool blnCrdPendingTextFocus;
extern bool blnCrdPendingGridFocus;
extern bool blnCrdPendingCompleting;
