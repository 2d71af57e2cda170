#include "server/card_numbers.h"

#include "core/app_error.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "server/server_hooks.h"

#include <QRandomGenerator>

namespace cardnumbers {
qint32 draw(const std::function<bool(qint32)>& taken, int randomAttempts) {
    // Card numbers are what a customer types to spend the credit: they must
    // not be guessable from the clock, hence the operating system's source.
    QRandomGenerator* source = QRandomGenerator::system();
    const auto pick = [&] { return static_cast<qint32>(source->bounded(kFirst, kLast + 1)); };
    for (int attempt = 0; attempt < randomAttempts; ++attempt) {
        const qint32 candidate = pick();
        if (!taken(candidate)) return candidate;
    }
    // Nearly full: a bounded walk finds the last free numbers too.
    constexpr qint32 span = kLast - kFirst + 1;
    const qint32 start = pick() - kFirst;
    for (qint32 i = 0; i < span; ++i) {
        const qint32 candidate = kFirst + (start + i) % span;
        if (!taken(candidate)) return candidate;
    }
    throw AppError(5, QStringLiteral("Every card number from 100000 to 999999 is in use"));
}

bool takenInDatabase(qint32 number) {
    dbdetail::requireOpen(rsCards);
    return dbMain.scalar(QStringLiteral("SELECT 1 FROM cards WHERE ID = ?"), number).isValid() ||
           dbMain.scalar(QStringLiteral("SELECT 1 FROM cards_pending WHERE ID = ?"), number).isValid() ||
           dbMain.scalar(QStringLiteral("SELECT 1 FROM clients WHERE login = ?"), QString::number(number)).isValid();
}
}  // namespace cardnumbers

namespace modFunctions {
qint32 funNewCardNumber() {
    return guardRaise(QStringLiteral("modFunctions.funNewCardNumberError"), [] {
        if (!blnDBOpen) throw AppError(3420, QStringLiteral("The database is not open"));
        return cardnumbers::draw(serverHooks().cardNumberTaken);
    });
}
}  // namespace modFunctions
