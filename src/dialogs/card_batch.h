#pragma once
// A batch of new cards: ready cards (rows of `cards`, recharged at once with
// the chosen tariff or not) or pending cards (rows of `cards_pending` that
// carry the tariff until the card is sold), their numbers handed to a number
// list or card sheets.
//
// Cards are made a slice at a time (cardBatchSliceMs), the event loop running
// between slices. A slice's cards are one transaction, each card's rows a
// savepoint in it; their numbers reach the files (whole, flushed to the disk)
// before the transaction commits. So a kill or a power cut at any instant
// leaves no stored card that no file lists. A card that fails ends its slice:
// the cards before it are written and stored, then the failure is raised; a
// slice whose files cannot be written stores none of its cards.

#include "dialogs/card_output.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace dialogs {

// The tariff chosen in the batch dialog; all zero and empty when none is.
struct SelectedTariff {
    qint32 row = 0;
    double time = 0;
    float price = 0;
    qint32 validity = 0;
    qint16 validityType = 0;
    bool unlimited = false;
    QString caption;
};

struct BatchChoices {
    bool pending = false;      // pending cards, else ready cards
    bool recharge = false;     // ready cards are recharged with the tariff
    qint32 quantity = 1;
    QString cardType;          // "" for the first entry ("Normal")
    QString comment;
    bool sheets = false;       // card sheets, else a number list
    QString listFolder;
    QString templatePath;
    SelectedTariff tariff;
};

// "unlimited", or the tariff's time in layout 5.
QString batchCreditText(const SelectedTariff& tariff);
// The expiry of a ready card recharged at `start`: an hours validity counts
// from the start instant (a three-hour card made at 15:00 lasts until
// 18:00), the other units from 00:00 of the start day.
double batchCardExpiry(const SelectedTariff& tariff, double start);

// How long a slice of cards is made before the event loop runs, in
// milliseconds (0: one card a slice).
int& cardBatchSliceMs();

class CardBatch {
public:
    CardBatch(const BatchChoices& choices, double start);
    ~CardBatch();
    // Opens the output; false for a template without the number tag (nothing
    // was written). Throws when the list or the template cannot be opened.
    bool begin();
    // Makes every card, calling `yield` after each slice; ends the output.
    // A failure is raised to the caller, the files listing every stored card.
    void run(const std::function<void()>& yield);
    QString openPath() const;
    const QList<qint32>& numbers() const { return numbers_; }
    const CardOutput* output() const { return output_.get(); }

private:
    void makeSlice();
    qint32 makeCard();
    BatchChoices choices_;
    double start_, startDay_;
    std::unique_ptr<CardOutput> output_;
    QList<qint32> numbers_;
};

}  // namespace dialogs
