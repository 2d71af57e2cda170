#include "setup/postpaid_references.h"

#include "core/app_error.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/helpers.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/up_down.h"
#include "database/recharges_table.h"
#include "options/frm_options.h"
#include "options/options_model.h"
#include "options/options_texts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTimeEdit>
#include <QTimer>
#include <algorithm>

PostpaidState postpaidState;

namespace {
constexpr double kOneSecond = 1.0 / 86400.0;
constexpr int kIdRole = Qt::UserRole;

double value(const QTimeEdit* picker) { return optionsmodel::timeToDay(picker->time()); }
// A value the program sets is no edit of the operator's: it neither marks
// the options changed nor runs the pickers' own handlers.
void setValue(QTimeEdit* picker, double day) {
    const QSignalBlocker quiet(picker);
    picker->setTime(optionsmodel::dayToTime(day));
}

// The references bound the two steps. Without any there is no bound: the
// pickers keep what the settings or the operator gave them.
bool bounded() { return postpaidState.dtePostpaidMaxBaseIncr > 0; }

// Two day numbers that show the same time to the second compare equal.
bool above(double a, double b) { return optionsmodel::dayToTime(a) > optionsmodel::dayToTime(b); }

QString entryText(const RechargeRow& t) {
    QString format = strMonetaryFormat;
    return modGlobalFunctions::funFormatTime(t.time) + QStringLiteral(" = ") +
           modGlobalFunctions::funFormatAmount(t.price, format, conConstRecord, strMonetarySymbol);
}

int tickedCount(const QListWidget* list) {
    int n = 0;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) ++n;
    return n;
}

qint32 idOf(const QListWidgetItem* item) { return item->data(kIdRole).toInt(); }
}  // namespace

PostpaidReferences::PostpaidReferences(frmOptions& dialog) : QObject(&dialog), d(dialog) {
    QListWidget* list = d.lstPostpaidSsRecharges;
    // An entry chosen with the keys sets up the arrows for it as a click does.
    d.whenChosen(list, this, [this] { lstPostpaidSsRecharges_Click(); });
    connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        lstPostpaidSsRecharges_ItemCheck(d.lstPostpaidSsRecharges->row(item));
    });
    list->installEventFilter(this);
    connect(d.udPostpaidSsRecharges, &UpDown::valueChanged, this, [this](int v) { udPostpaidSsRecharges_Change(v); });
    connect(d.dtpPostpaidSsBaseIncr, &QTimeEdit::timeChanged, this, [this] { dtpPostpaidSsBaseIncr_Change(); });
    connect(d.dtpPostpaidSsMinTime, &QTimeEdit::timeChanged, this, [this] { dtpPostpaidSsMinTime_Change(); });
    connect(d.dtpPostpaidSsEndIncr, &QTimeEdit::timeChanged, this, [this] { dtpPostpaidSsEndIncr_Change(); });
}

bool PostpaidReferences::eventFilter(QObject* watched, QEvent* event) {
    // The space key toggles a tick: its release is a click of the list.
    if (watched == d.lstPostpaidSsRecharges && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        guardShow(QStringLiteral("frmOptions.lstPostpaidSsRecharges_KeyUpError"), [&] { lstPostpaidSsRecharges_Click(); });
    }
    return QObject::eventFilter(watched, event);
}

// ------------------------------------------------------------- the group

void PostpaidReferences::subInitPostpaidSs() {
    guardRaise(QStringLiteral("frmOptions.subInitPostpaidSsError"), [&] {
        subInitPostpaidSsEndIncrLbl();
        subFillPostpaidRecharges();
        postpaidState.lngPostpaidSelectedId = -1;
        d.lstPostpaidSsRecharges->setCurrentRow(-1);
        d.lstPostpaidSsRecharges->clearSelection();
        d.udPostpaidSsRecharges->setEnabled(false);
    });
}

void PostpaidReferences::subInitPostpaidSsEndIncrLbl() {
    guardRaise(QStringLiteral("frmOptions.subInitPostpaidSsEndIncrLblError"), [&] {
        const QVector<RechargeRow> tariffs = modFunctionsDB::funDBPostpaidByTime();
        if (tariffs.isEmpty()) return;
        // The longest post-paid tariff's rate bills every end increment.
        const RechargeRow& longest = tariffs.last();
        const float amount = static_cast<float>(value(d.dtpPostpaidSsEndIncr) * longest.price / longest.time);
        QString format = strMonetaryFormat;
        d.lbl[89]->setText(optionstexts::labelText(modFunctions::funLoadResString(
            11016, modGlobalFunctions::funFormatTime(longest.time, 3),
            modGlobalFunctions::funFormatAmount(amount, format, conConstRecord, strMonetarySymbol))));
        // The box is said by the label before it, as it reads now: named from
        // the text the localisation set, it said "Beyond , is billed every".
        modGlobalFunctions::subNameAfter(d.dtpPostpaidSsEndIncr, modGlobalFunctions::funReaderName(d.lbl[89]->text()));
    });
}

void PostpaidReferences::subFillPostpaidRecharges() {
    PostpaidState& s = postpaidState;
    s.blnPostpaidFilling = true;
    try {
        guardRaise(QStringLiteral("frmOptions.subFillPostpaidRechargesError"), [&] {
            const QVector<RechargeRow> references = modFunctionsDB::funDBPostpaidReferences();
            const QVector<RechargeRow> others = modFunctionsDB::funDBPostpaidOthers();
            double shortest = 0;
            if (!references.isEmpty()) {
                s.dtePostpaidMaxMinTime = references.first().time;
                shortest = references.first().time;
            }
            QListWidget* list = d.lstPostpaidSsRecharges;
            // Each tariff's entry is moved to its place, not made anew, and
            // only what reads otherwise is written: ticking an entry changes
            // that entry and the order, nothing else, and a screen reader
            // keeps every entry it knows (core/list_rows.h). Emptied and
            // filled again, every entry was a new one, and the tick and the
            // focus a reader had just been told were on entries already gone.
            int row = 0;
            const auto put = [list, &row](const RechargeRow& t, bool ticked) {
                int found = row;
                while (found < list->count() && idOf(list->item(found)) != t.id) ++found;
                if (found == list->count()) {
                    auto* item = new QListWidgetItem;
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setData(kIdRole, t.id);
                    list->insertItem(row, item);
                } else if (found != row) {
                    list->model()->moveRow(QModelIndex(), found, QModelIndex(), row);
                }
                QListWidgetItem* item = list->item(row++);
                item->setText(entryText(t));
                item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
            };
            for (const RechargeRow& t : references) {
                put(t, true);
                shortest = std::min(shortest, t.time);
            }
            s.dtePostpaidMaxBaseIncr = shortest;
            for (const RechargeRow& t : others) put(t, false);
            while (list->count() > row) delete list->takeItem(list->count() - 1);
            int chosen = -1;
            for (int i = 0; i < list->count() && chosen < 0; ++i)
                if (idOf(list->item(i)) == s.lngPostpaidSelectedId) chosen = i;
            if (list->currentRow() != chosen) list->setCurrentRow(chosen);

            if (!bounded()) return;
            const double maxBase = s.dtePostpaidMaxBaseIncr;
            const double maxMin = s.dtePostpaidMaxMinTime;
            if (above(value(d.dtpPostpaidSsBaseIncr), maxBase)) setValue(d.dtpPostpaidSsBaseIncr, maxBase);
            else if (above(kOneSecond, value(d.dtpPostpaidSsBaseIncr))) setValue(d.dtpPostpaidSsBaseIncr, kOneSecond);
            const double base = value(d.dtpPostpaidSsBaseIncr);
            if (above(value(d.dtpPostpaidSsMinTime), maxMin)) setValue(d.dtpPostpaidSsMinTime, maxMin);
            else if (above(base, value(d.dtpPostpaidSsMinTime))) setValue(d.dtpPostpaidSsMinTime, base);
            else if (above(kOneSecond, value(d.dtpPostpaidSsMinTime))) setValue(d.dtpPostpaidSsMinTime, kOneSecond);
        });
    } catch (...) {
        s.blnPostpaidFilling = false;
        throw;
    }
    s.blnPostpaidFilling = false;
    s.blnPostpaidRefill = false;
}

// -------------------------------------------------------------- the list

void PostpaidReferences::lstPostpaidSsRecharges_Click() {
    guardShow(QStringLiteral("frmOptions.lstPostpaidSsRecharges_ClickError"), [&] {
        PostpaidState& s = postpaidState;
        QListWidget* list = d.lstPostpaidSsRecharges;
        if (s.blnPostpaidFilling) return;
        QListWidgetItem* selected = list->currentItem();
        if (!selected) {
            // A tick changed without a selection (no click follows it):
            // the list is refilled all the same.
            if (s.blnPostpaidRefill) subFillPostpaidRecharges();
            return;
        }
        const bool ticked = selected->checkState() == Qt::Checked;
        d.udPostpaidSsRecharges->setEnabled(ticked);
        s.lngPostpaidSelectedId = idOf(selected);
        if (s.blnPostpaidRefill) subFillPostpaidRecharges();
        if (ticked && list->currentItem()) placeSpinner(-tickedCount(list), -(list->currentRow() + 1));
    });
}

void PostpaidReferences::placeSpinner(int minimum, int value) {
    // Neither the new minimum nor the position is a move of a reference.
    const QSignalBlocker quiet(d.udPostpaidSsRecharges);
    d.udPostpaidSsRecharges->setMinimum(minimum);
    d.udPostpaidSsRecharges->setValue(value);
}

void PostpaidReferences::lstPostpaidSsRecharges_ItemCheck(int index) {
    guardShow(QStringLiteral("frmOptions.lstPostpaidSsRecharges_ItemCheckError"), [&] {
        PostpaidState& s = postpaidState;
        QListWidget* list = d.lstPostpaidSsRecharges;
        if (s.blnPostpaidFilling || index < 0 || index >= list->count()) return;
        s.blnPostpaidRefill = true;
        QListWidgetItem* item = list->item(index);
        if (item->checkState() == Qt::Checked)
            modFunctionsDB::funDBSetRechargeUsageOrder(idOf(item), static_cast<qint16>(tickedCount(list)));
        else
            modFunctionsDB::subDBUntickReference(idOf(item));
        // Refilled right after the tick, once the list has finished with the
        // item (a click that follows refills first; then this does nothing).
        QTimer::singleShot(0, this, [this] {
            if (postpaidState.blnPostpaidRefill) lstPostpaidSsRecharges_Click();
        });
    });
}

void PostpaidReferences::udPostpaidSsRecharges_Change(int v) {
    guardShow(QStringLiteral("frmOptions.udPostpaidSsRecharges_ChangeError"), [&] {
        PostpaidState& s = postpaidState;
        QListWidget* list = d.lstPostpaidSsRecharges;
        if (s.blnPostpaidFilling) return;
        QListWidgetItem* selected = list->currentItem();
        // Only a selected reference moves, and only among the references.
        if (!selected || selected->checkState() != Qt::Checked) return;
        const int p = list->currentRow() + 1;
        const int q = -v;
        if (q == p || q < 1 || q > list->count() || list->item(q - 1)->checkState() != Qt::Checked) return;
        modFunctionsDB::subDBMoveReference(idOf(selected), idOf(list->item(q - 1)), q < p ? -1 : 1);
        s.lngPostpaidSelectedId = idOf(selected);
        subFillPostpaidRecharges();
    });
}

// ------------------------------------------------------------ the pickers

void PostpaidReferences::dtpPostpaidSsBaseIncr_Change() {
    try {
        const double maxBase = postpaidState.dtePostpaidMaxBaseIncr;
        if (bounded() && above(value(d.dtpPostpaidSsBaseIncr), maxBase)) setValue(d.dtpPostpaidSsBaseIncr, maxBase);
        else if (above(kOneSecond, value(d.dtpPostpaidSsBaseIncr))) setValue(d.dtpPostpaidSsBaseIncr, kOneSecond);
        if (above(value(d.dtpPostpaidSsBaseIncr), value(d.dtpPostpaidSsMinTime)))
            setValue(d.dtpPostpaidSsMinTime, value(d.dtpPostpaidSsBaseIncr));
    } catch (...) {
    }
}

void PostpaidReferences::dtpPostpaidSsMinTime_Change() {
    try {
        const double maxMin = postpaidState.dtePostpaidMaxMinTime;
        const double base = value(d.dtpPostpaidSsBaseIncr);
        if (bounded() && above(value(d.dtpPostpaidSsMinTime), maxMin)) setValue(d.dtpPostpaidSsMinTime, maxMin);
        else if (above(base, value(d.dtpPostpaidSsMinTime))) setValue(d.dtpPostpaidSsMinTime, base);
        else if (above(kOneSecond, value(d.dtpPostpaidSsMinTime))) setValue(d.dtpPostpaidSsMinTime, kOneSecond);
    } catch (...) {
    }
}

void PostpaidReferences::dtpPostpaidSsEndIncr_Change() {
    try {
        subInitPostpaidSsEndIncrLbl();
    } catch (...) {
    }
}
