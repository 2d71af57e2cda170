// The rates the bounds read: the café's time ratios and its dearest
// post-paid tariff, as its workstations were sent them over time.
#include "money_model.h"
#include "money_model_parts.h"

#include <algorithm>

namespace fuzzlink {

using namespace modelparts;

double MoneyModel::Rates::fastest() const { return std::max({100, int(offPeak), int(disconnected)}) / 100.0; }

MoneyModel::Rates MoneyModel::currentRates() const {
    Rates r;
    r.offPeak = offPeakRatio_;
    r.disconnected = disconnectedRatio_;
    if (tariffPrice_) {
        r.perDay = double(*tariffPrice_) / (1.0 / 24);
        r.price = *tariffPrice_;
    }
    return r;
}

// The rates now, as a change, where they differ from those noted last.
void MoneyModel::noteRates() {
    if (!(rates_.back().rates == currentRates())) rates_.push_back({currentRates(), dayAt(ms_), std::nullopt});
}

void MoneyModel::tariff(float price) {
    tariffPrice_ = price;
    noteRates();
}

// Every workstation has been sent the rates now: every earlier change goes
// out of force now. A bound reads the rates in force over a session that may
// still be resumed, from its start: a change out of force before the start
// of every such session is read by none, and goes (with none, every change
// out of force goes).
void MoneyModel::sentToAll() {
    noteRates();
    for (std::size_t i = 0; i + 1 < rates_.size(); ++i)
        if (!rates_[i].until) rates_[i].until = now();
    std::optional<double> earliest;
    for (auto it = books_.sessions.cbegin(); it != books_.sessions.cend(); ++it)
        if (mayBeResumed(it.key())) earliest = std::min(earliest.value_or(it->start), it->start);
    std::erase_if(rates_, [&](const RateChange& c) { return c.until && (!earliest || *c.until < *earliest); });
}

MoneyModel::Rates MoneyModel::ratesIn(double from, double to) const {
    Rates out;
    out.offPeak = out.disconnected = 0;
    for (const RateChange& c : rates_) {
        // Noted after the stretch (by now: one noted after now, the clock
        // set back since, is not told from one before it).
        if ((c.since > to && c.since <= dayAt(ms_)) || (c.until && *c.until < from)) continue;
        out.offPeak = std::max(out.offPeak, c.rates.offPeak);
        out.disconnected = std::max(out.disconnected, c.rates.disconnected);
        if (c.rates.perDay) {
            out.perDay = std::max(out.perDay.value_or(0), *c.rates.perDay);
            out.price = std::max(out.price, c.rates.price);
        }
    }
    return out;
}

}  // namespace fuzzlink
