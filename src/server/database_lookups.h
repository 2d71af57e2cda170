#pragma once
// The database reads of the link that the start-up connects to its hooks
// (server_hooks.h): the post-paid tariffs of the configuration push and the
// test whether a card number is in use. Both need the open database and
// raise AppError otherwise.

#include "server/server_hooks.h"

namespace serverdb {
// Post-paid tariffs: in mode 1 every one by ascending time; in any other mode
// those with a positive usage order, by that order.
QVector<PostPaidTariff> postPaidTariffs(qint16 postPaidMode);
// The number is a card, a pending card, or (as its decimal text) a member login.
bool cardNumberTaken(qint32 number);
}  // namespace serverdb
