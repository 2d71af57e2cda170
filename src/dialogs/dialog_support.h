#pragma once
// What the card and member dialogs share: the texts of their value labels,
// the end of a validity period, the tariff grid of the recharge and batch
// dialogs, the quantity box's keys, and "Form_Activate once, when shown".

#include <QString>
#include <QVector>

class FlexGrid;
class QDialog;
class QKeyEvent;
class QLabel;
namespace sqlite {
class QueryResult;
}

namespace dialogs {

QString res(qint32 number, const QString& insert1 = {}, const QString& insert2 = {}, const QString& insert3 = {},
            const QString& insert4 = {});
// A value label's text: one leading blank, then the value.
QString shown(const QString& value);
// An instant in the system's general date form (no time at midnight).
QString dateText(double day);
// The money text of an amount in the "Monetary format", with the symbol or
// without it (an empty symbol).
QString moneyText(double amount, const QString& symbol = {});

// The end of a validity of `count` units from `from`: 0 hours, 1 days,
// 2 weeks, 3 months of "Number of days in month" days, 4 years of 365 days;
// any other unit gives the zero instant.
double validityEnd(double from, qint32 unit, qint32 count);
// The unit's word (10995 to 10999); "" for any other unit.
QString validityUnitText(qint32 unit);

// One tariff as the recharge and batch dialogs offer it.
struct Tariff {
    QString caption;
    double time = 0;
    float price = 0;
    double validity = 0;
    qint16 validityType = 0;
    bool unlimited = false;
};
QVector<Tariff> tariffsOf(const sqlite::QueryResult& rows);
// Four columns, header texts 10143 to 10146, the given widths (twips) with
// the alignments centre, right, left, left, and the grid's tooltip.
void setUpTariffGrid(FlexGrid* grid, const int widths[4]);
// No tariff: the header and 20 empty rows, disabled. Otherwise one row per
// tariff (time, price, validity, caption), enabled.
void fillTariffGrid(FlexGrid* grid, const QVector<Tariff>& tariffs);
// The header texts of the tariff grid (re-localisation).
void setTariffHeaders(FlexGrid* grid);

// A quantity box's typed character: only "0" to "9" pass (Backspace is
// dropped too); keys that type nothing, Enter included, keep their work.
bool dropsQuantityKey(const QKeyEvent* event);
// The box's text as a number, when it is one.
bool quantityOf(const QString& text, qint32& value);
// The same, when the number is a quantity that fits 16 bits (0 to 32767): a
// longer number, or a negative one pasted in, gives no preview rather than a
// wrapped-around or negative one.
bool quantity16Of(const QString& text, qint16& value);

// Runs the dialog's activation once, after it is first shown, from the event
// loop of its modal display (so that the activation may itself close the
// dialog). Qt activates a window again after each message box; the
// activation belongs to the showing, not to those.
template <class F>
void activateOnceShown(QDialog* dialog, bool& scheduled, F&& activation);

}  // namespace dialogs

#include <QDialog>
#include <QTimer>

template <class F>
void dialogs::activateOnceShown(QDialog* dialog, bool& scheduled, F&& activation) {
    if (scheduled) return;
    scheduled = true;
    QTimer::singleShot(0, dialog, std::forward<F>(activation));
}
