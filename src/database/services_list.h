#pragma once
// The goods table (services) read whole, in the order of its index
// "ServicesIndex" (the label, as names compare), as the main window's goods
// list and the goods editor hold it. Index is the 1-based position.

#include "core/records.h"

#include <QVector>

namespace modFunctionsDB {
// A failure (the database closed among others) is logged and raised as
// error 4646.
QVector<clsService> funDBServiceList();
}  // namespace modFunctionsDB
