/*
 * Thin helpers the card and member dialogs share: texts come from the resource loader and the
 * journals' formats, validity ends are counted in day numbers, tariff rows are read by column name
 * into Tariff values and laid into a four-column FlexGrid, and the quantity box's keys and text
 * are checked. setUpTariffGrid has to run before fillTariffGrid, which fills and colours the four
 * columns it sets up.
 */
#include "dialogs/dialog_support.h"

#include "core/constants.h"
#include "core/conversions.h"
#include "core/resources.h"
#include "core/settings.h"
#include "journals/cell_formats.h"
#include "journals/flex_grid.h"
#include "platform/sqlite_query_result.h"

#include <QKeyEvent>
#include <cmath>
#include <limits>

namespace dialogs {

QString res(qint32 number, const QString& insert1, const QString& insert2, const QString& insert3,
            const QString& insert4) {
    return modFunctions::funLoadResString(number, insert1, insert2, insert3, insert4);
}

// Example: "5" becomes " 5", and an empty value gives a single blank.
QString shown(const QString& value) { return u' ' + value; }

QString dateText(double day) { return journals::generalDate(day); }

QString moneyText(double amount, const QString& symbol) {
    return modGlobalFunctions::funFormatAmountPrecise(amount, strMonetaryFormat, conConstRecord, symbol);
}

// Instants are day numbers: each hour adds 1/24 of a day (6 hours add 0.25), each week 7 days,
// each year 365 days. Months add count times intDaysInMonth as a whole number of days (3 months of
// 30 days add 90).
double validityEnd(double from, qint32 unit, qint32 count) {
    switch (unit) {
    case 0: return from + count / 24.0;
    case 1: return from + count;
    case 2: return from + 7.0 * count;
    case 3: return from + double(qint32(count * qint32(intDaysInMonth)));
    case 4: return from + 365.0 * count;
    // An unknown unit returns 0 itself, not `from`.
    default: return 0;
    }
}

QString validityUnitText(qint32 unit) { return unit >= 0 && unit <= 4 ? res(10995 + unit) : QString(); }

QVector<Tariff> tariffsOf(const sqlite::QueryResult& rows) {
    QVector<Tariff> out;
    out.reserve(rows.count());
    // Columns are looked up once by name, so the query's column order does not matter.
    const int caption = rows.column(QStringLiteral("caption")), time = rows.column(QStringLiteral("time")),
              price = rows.column(QStringLiteral("price")), validity = rows.column(QStringLiteral("validity")),
              type = rows.column(QStringLiteral("validity_type")), unlimited = rows.column(QStringLiteral("unlimited_play"));
    for (int r = 0; r < rows.count(); ++r) {
        Tariff t;
        t.caption = rows.value(r, caption).toString();
        t.time = rows.value(r, time).toDouble();
        t.price = rows.value(r, price).toFloat();
        t.validity = rows.value(r, validity).toDouble();
        // validity_type is read as an int and narrowed to 16 bits.
        t.validityType = static_cast<qint16>(rows.value(r, type).toInt());
        // Any non-zero unlimited_play counts as unlimited.
        t.unlimited = rows.value(r, unlimited).toInt() != 0;
        out << t;
    }
    return out;
}

void setTariffHeaders(FlexGrid* grid) {
    for (int c = 0; c < 4; ++c) grid->setTextMatrix(0, c, res(10143 + c));
    grid->nameAfter(res(10132));  // the recharge dialog's caption of the list
}

void setUpTariffGrid(FlexGrid* grid, const int widths[4]) {
    grid->setKeepsRows(true);  // a tariff is chosen by its row
    grid->setCols(4);
    const Qt::Alignment alignments[4] = {Qt::AlignHCenter, Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft};
    for (int c = 0; c < 4; ++c) {
        grid->setColWidth(c, widths[c]);
        grid->setColAlignment(c, alignments[c]);
    }
    setTariffHeaders(grid);
    grid->setToolTip(res(10471));
}

void fillTariffGrid(FlexGrid* grid, const QVector<Tariff>& tariffs) {
    // With no tariffs the grid keeps 20 blank rows under the header, their colours reset, and is
    // disabled so that no row can be chosen.
    if (tariffs.isEmpty()) {
        grid->setRows(21);
        grid->clearRows(1);
        grid->setBackColor(1, 0, 20, 3, QColor());
        grid->setForeColor(1, 0, 20, 3, QColor());
        grid->setEnabled(false);
        return;
    }
    // One header row plus one row per tariff; clearRows(1) empties every row below the header
    // before the fill.
    grid->setRows(static_cast<int>(tariffs.size()) + 1);
    grid->clearRows(1);
    const int last = grid->rows() - 1;
    grid->setBackColor(1, 0, last, 3, QColor());
    grid->setForeColor(1, 0, last, 3, QColor());
    for (int i = 0; i < tariffs.size(); ++i) {
        const Tariff& t = tariffs.at(i);
        const int row = i + 1;
        // An unlimited tariff shows resource 11000 where its time would be.
        grid->setTextMatrix(row, 0, t.unlimited ? res(11000) : modGlobalFunctions::funFormatTime(t.time));
        grid->setTextMatrix(row, 1, moneyText(t.price));
        // For a type outside 0 to 4 the validity cell stays empty, since no unit word exists for
        // it.
        if (t.validityType >= 0 && t.validityType <= 4)
            grid->setTextMatrix(row, 2, QString::number(t.validity) + u' ' + validityUnitText(t.validityType));
        grid->setTextMatrix(row, 3, t.caption);
    }
    grid->fitColumnsToText(2);
    grid->setEnabled(true);
}

bool dropsQuantityKey(const QKeyEvent* event) {
    // Backspace is dropped before the text check, so it never edits the box.
    if (event->key() == Qt::Key_Backspace) return true;
    const QString text = event->text();
    // Keys that type nothing (arrows, Enter) and Ctrl or Alt combinations are left alone.
    if (text.isEmpty() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const QChar ch = text.front();
    // Only printable non-digits are dropped: "a" or "-" is dropped, "7" passes, and a control
    // character passes.
    return ch.isPrint() && !(ch >= u'0' && ch <= u'9');
}

bool quantityOf(const QString& text, qint32& value) {
    bool ok = false;
    // Parsed as 64 bits, so a number just past the 32-bit range fails rather than wrapping;
    // surrounding blanks are ignored. Example: " 2147483648" gives false, "42 " gives 42. On
    // failure `value` is left untouched.
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()) return false;
    value = static_cast<qint32>(n);
    return true;
}

bool quantity16Of(const QString& text, qint16& value) {
    qint32 n = 0;
    // Negative numbers fail here too: "-5" parses at 32 bits but is refused, and "40000" is over
    // 32767.
    if (!quantityOf(text, n) || n < 0 || n > std::numeric_limits<qint16>::max()) return false;
    value = static_cast<qint16>(n);
    return true;
}

}  // namespace dialogs
