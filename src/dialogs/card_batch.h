#pragma once
// A batch of new cards: ready cards (rows of `cards`, recharged at once with
// the chosen tariff or not) or pending cards (rows of `cards_pending` that
// carry the tariff until the card is sold), their numbers handed to a number
// list or card sheets. Each card's rows are one transaction, committed
// before the event loop runs; a batch stopped by a failure writes the page
// being filled and closes the list first, so that every stored card's number
// is in a file.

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

class CardBatch {
public:
    CardBatch(const BatchChoices& choices, double start);
    ~CardBatch();
    // Opens the output; false for a template without the number tag (nothing
    // was written). Throws when the list or the template cannot be opened.
    bool begin();
    // Makes every card, letting the event loop run after each; ends the
    // output. A failure abandons the output and is raised to the caller.
    void run(const std::function<void()>& yield);
    QString openPath() const;
    const QList<qint32>& numbers() const { return numbers_; }
    const CardOutput* output() const { return output_.get(); }

private:
    void makeCard();
    BatchChoices choices_;
    double start_, startDay_;
    std::unique_ptr<CardOutput> output_;
    QList<qint32> numbers_;
};

}  // namespace dialogs
