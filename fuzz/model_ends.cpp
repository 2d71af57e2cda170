// How sessions end, and what their ends decide: whether a session is over,
// whether its workstation may still resume it, and what the tables keep of
// it (docs/sessions.md, "The ends of a session" and "Resume";
// docs/database.md, "Tables of the program's own").
#include "money_model.h"
#include "money_model_parts.h"

namespace fuzzlink {

using namespace modelparts;

bool MoneyModel::over(qint32 session) const {
    return hasEnded(session) && endDecidesResumes(books_.sessions.value(session).type);
}

bool MoneyModel::goneOn(qint32 session) const {
    const QString computer = books_.sessions.value(session).computer;
    if (computer.isEmpty()) return true;
    for (auto it = books_.sessions.cbegin(); it != books_.sessions.cend(); ++it)
        if (it.key() > session && sameAsciiText(it->computer, computer)) return true;
    return false;
}

bool MoneyModel::mayBeResumed(qint32 session) const {
    const auto row = books_.sessions.constFind(session);
    if (row == books_.sessions.cend() || !endDecidesResumes(row->type) || hasEnded(session)) return false;
    return row->end.isNull() || !goneOn(session);
}

std::optional<QString> MoneyModel::adapterOf(qint32 session) const {
    const auto adapter = adapters_.constFind(session);
    if (adapter == adapters_.cend()) return std::nullopt;
    if (over(session)) {
        const bool postPaid = books_.sessions.value(session).type == 1;
        if (postPaid ? goneOn(session) : endings_.value(session).onlyItsEnd) return std::nullopt;
    }
    return *adapter;
}

int MoneyModel::endWritten(qint32 session) const {
    const auto e = endings_.constFind(session);
    if (e == endings_.cend()) return 0;
    return e->by == EndedBy::ItsWorkstation ? 1 : 2;
}

void MoneyModel::ended(qint32 session, EndedBy by) {
    endings_.insert(session, Ending{by, false});
    if (!books_.counts.contains(session)) {
        Books::CountRow k;
        k.countedAt = now();
        books_.counts.insert(session, k);
    }
    books_.counts[session].ended = endWritten(session);
    for (auto it = books_.sales.begin(); it != books_.sales.end();)
        it = it->session == session ? books_.sales.erase(it) : std::next(it);
}

void MoneyModel::onlyTheEndsOfSessionsOver() {
    for (auto it = endings_.begin(); it != endings_.end(); ++it) {
        const qint32 session = it.key();
        if (!over(session)) continue;
        it->onlyItsEnd = true;
        books_.counts.remove(session);
        books_.over.insert(session, endWritten(session));
        for (auto sale = books_.sales.begin(); sale != books_.sales.end();)
            sale = sale->session == session ? books_.sales.erase(sale) : std::next(sale);
    }
}

}  // namespace fuzzlink
