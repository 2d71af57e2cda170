#pragma once
// The low-stock rule of the goods, the same in the grid, the selection panel
// and the status bar: low when the stock is counted and at or below the
// article's alert level.

#include "core/records.h"

#include <QColor>
#include <QString>

namespace goods {
bool isLow(const clsService& article);
// "SERV_" and the article's ID: the key of its low-stock notice.
QString noticeKey(const clsService& article);
// Adds the notice; one that exists under the key already keeps its text.
void raiseLowStockNotice(const clsService& article);
// Red for a low stock, the window text otherwise.
QColor stockColor(const clsService& article);
}  // namespace goods
