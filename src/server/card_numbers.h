#pragma once
// New six-digit card numbers, unused among cards, pending cards and member
// logins.

#include <QtGlobal>
#include <functional>

namespace modFunctions {
// Reserves nothing: the caller stores the number before it asks again.
// Raises error 4646 when the database is closed or no free number was found.
qint32 funNewCardNumber();
}

namespace cardnumbers {
inline constexpr qint32 kFirst = 100000, kLast = 999999;
// Random candidates tried before the numbers are walked in order.
inline constexpr int kRandomAttempts = 1000;
// The draw itself: candidates from the system's cryptographic generator,
// tested with `taken`; when they keep hitting used numbers, every number is
// tried once from a random start. Throws when none is free.
qint32 draw(const std::function<bool(qint32)>& taken, int randomAttempts = kRandomAttempts);
// Whether a card, a pending card or a member login (as decimal text) has the
// number.
bool takenInDatabase(qint32 number);
}  // namespace cardnumbers
