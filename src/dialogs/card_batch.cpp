/*
 * Turns BatchChoices into stored cards and output files. begin fills a CardOutputJob and opens the
 * CardOutput. run then calls makeSlice until numbers_ reaches the quantity, and ends the output.
 * makeSlice makes cards until its deadline inside one transaction, adds each number to the output,
 * and saves the files before committing. run uses output_ without checking it, so it must only
 * follow a begin that returned true. The free functions give the credit text and the expiry that
 * the dialog also shows.
 */
#include "dialogs/card_batch.h"

#include "core/app_error.h"
#include "core/conversions.h"
#include "core/records.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "dialogs/dialog_support.h"
#include "server/account_lookup.h"
#include "server/card_numbers.h"
#include "server/recharges.h"

#include <QDeadlineTimer>
#include <cmath>
#include <exception>

namespace dialogs {

QString batchCreditText(const SelectedTariff& tariff) {
    return tariff.unlimited ? res(11000) : modGlobalFunctions::funFormatTime(tariff.time, 5);
}

// Validity type 0 keeps the start instant and every other type uses the day. For example, a start
// of 45000.625 becomes 45000.
double batchCardExpiry(const SelectedTariff& tariff, double start) {
    const double day = std::floor(start);
    return validityEnd(tariff.validityType == 0 ? start : day, tariff.validityType, tariff.validity);
}

// The value is a function-local static shared by every batch and returned by reference so it can
// be changed; it defaults to 20 ms.
int& cardBatchSliceMs() {
    static int ms = 20;
    return ms;
}

// startDay_ dates the cards by day, while start_ keeps the instant for expiries.
CardBatch::CardBatch(const BatchChoices& choices, double start)
    : choices_(choices), start_(start), startDay_(std::floor(start)) {}

CardBatch::~CardBatch() = default;

bool CardBatch::begin() {
    CardOutputJob job;
    job.start = start_;
    job.quantity = choices_.quantity;
    job.modeWord = res(choices_.pending ? 10944 : 10943);
    job.credit = choices_.tariff.time;
    job.creditText = batchCreditText(choices_.tariff);
    job.priceText = moneyText(choices_.tariff.price, strMonetarySymbol);
    job.caption = choices_.tariff.caption;
    job.sheets = choices_.sheets;
    job.listFolder = choices_.listFolder;
    job.templatePath = choices_.templatePath;
    // The default template may be missing since the dialog opened on a full
    // disk: written now if there is room, the full disk noted if not.
    if (job.sheets && job.templatePath == defaultCardTemplatePath()) ensureDefaultCardTemplate();
    // A null output_ is what makes begin return false.
    output_ = CardOutput::begin(job);
    return output_ != nullptr;
}

qint32 CardBatch::makeCard() {
    // The card number is taken before the card's transaction opens.
    const qint32 number = modFunctions::funNewCardNumber();
    const SelectedTariff& t = choices_.tariff;
    {
        // Any throw before commit leaves this card's rows uncommitted and reaches makeSlice, which
        // ends the slice there.
        sqlite::Transaction tr(dbMain);
        if (!choices_.pending) {
            dbdetail::requireOpen(rsCards);
            dbMain.run(QStringLiteral("INSERT INTO cards (ID, active, date_creation, comment, type) VALUES (?, ?, ?, ?, ?)"),
                       number, true, startDay_, choices_.comment, choices_.cardType);
            modFunctionsDB::subDBAddEvent(EventTypeCode::CardCreated, 0, number, QString(), 0, res(10341), 10);
            if (choices_.recharge) {
                clsCard card;
                card.ID = number;
                card.DateCreation = startDay_;
                card.TimeCredit = t.time;
                card.UnlimitedPlay = t.unlimited;
                // The expiry is computed from the instant start_, not from startDay_, so type 0
                // keeps its hour.
                card.DateExpiry = batchCardExpiry(t, start_);
                const QString label = res(10289) + u' ' + modGlobalFunctions::funFormatTime(t.time) + u' ' + t.caption;
                modFunctions::subCardRecharge(card, t.price, t.time, label,
                                              sessionengine::workstationAt(modFunctions::funCardInUse(card, false)));
            }
        } else {
            // A pending card stores the tariff fields instead of being recharged, and
            // choices_.recharge is ignored here.
            dbdetail::requireOpen(rsCardsPending);
            dbMain.run(QStringLiteral("INSERT INTO cards_pending (ID, time_credit, unlimited_play, price, validity, "
                                      "validity_type, caption, comment, type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       number, t.time, t.unlimited, t.price, t.validity, t.validityType, t.caption, choices_.comment,
                       choices_.cardType);
        }
        tr.commit();
    }
    return number;
}

void CardBatch::makeSlice() {
    // With 0 ms the timer is already expired, so the do-while makes exactly one card per slice.
    const QDeadlineTimer slice(cardBatchSliceMs());
    sqlite::Transaction tr(dbMain);
    QList<qint32> made;
    std::exception_ptr failure;
    // The do-while always makes at least one card, so every slice moves run forward. With quantity
    // 50, 40 stored and 10 made, the loop stops.
    do {
        try {
            made << makeCard();
        } catch (...) {
            failure = std::current_exception();
            break;
        }
        // A number is added only after makeCard returns, so a failed card never reaches the files.
        output_->add(made.last());
    } while (numbers_.size() + made.size() < choices_.quantity && !slice.hasExpired());
    if (!made.isEmpty()) {
        bool written = false;
        try {
            output_->save();
            written = true;
            // The commit follows the save, so no card is committed before a file lists it.
            tr.commit();
        } catch (...) {
            // Not stored: out of the files again (they are as before when the
            // save itself failed). A second failure must not hide the first.
            output_->forget(static_cast<int>(made.size()));
            // If written is true, the save succeeded but the commit failed. The files are saved
            // again without the forgotten numbers. guardLog logs a second failure instead of
            // throwing, so throw rethrows the first one.
            if (written) guardLog(QStringLiteral("frmCardMassAdd.cmdGenerate_ClickError"), [this] { output_->save(); });
            throw;
        }
        // numbers_ grows only after the commit, so numbers() lists only stored cards.
        numbers_ += made;
    }
    if (failure) std::rethrow_exception(failure);
}

void CardBatch::run(const std::function<void()>& yield) {
    // A quantity of 0 or less runs no slice and just ends the output.
    while (numbers_.size() < choices_.quantity) {
        makeSlice();
        if (yield) yield();
    }
    output_->end();
}

// Returns empty when begin was not called or returned false.
QString CardBatch::openPath() const { return output_ ? output_->openPath() : QString(); }

}  // namespace dialogs
