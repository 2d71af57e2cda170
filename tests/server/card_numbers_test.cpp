// New card numbers.
#include "server/card_numbers.h"

#include "core/app_error.h"
#include "database/journal.h"
#include "database/db_main.h"
#include "server/server_hooks.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"

#include <QSet>
#include <gtest/gtest.h>

// Marks 100000 through 499999 as taken, so each of the 200 draws must skip them and still land
// inside the six-digit range on a free number.
TEST(CardNumbers, DrawnNumbersAreInRangeAndFree) {
    QSet<qint32> taken;
    for (qint32 n = 100000; n < 100000 + 400000; ++n) taken.insert(n);
    for (int i = 0; i < 200; ++i) {
        const qint32 n = cardnumbers::draw([&](qint32 c) { return taken.contains(c); });
        EXPECT_GE(n, 100000);
        EXPECT_LE(n, 999999);
        EXPECT_FALSE(taken.contains(n));
    }
}

TEST(CardNumbers, LastFreeNumberIsFoundAndAFullSpaceIsAnError) {
    const qint32 free = 654321;
    // With 654321 as the only free number, draw still finds it when given 20 as its second
    // argument; with every number taken, it throws AppError instead.
    EXPECT_EQ(cardnumbers::draw([&](qint32 c) { return c != free; }, 20), free);
    EXPECT_THROW(cardnumbers::draw([](qint32) { return true; }, 20), AppError);
}

TEST(CardNumbers, ClosedDatabaseRaises) {
    TempEnv env;
    // Marked closed, funNewCardNumber raises AppError 4646 from funNewCardNumberError instead of
    // drawing.
    blnDBOpen = false;
    try {
        modFunctions::funNewCardNumber();
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number, 4646);
        EXPECT_EQ(e.source, QStringLiteral("modFunctions.funNewCardNumberError"));
    }
    blnDBOpen = true;
    // This hook calls every even number taken, so any number returned must be odd.
    serverHooks().cardNumberTaken = [](qint32 c) { return c % 2 == 0; };
    EXPECT_EQ(modFunctions::funNewCardNumber() % 2, 1);
    // Clears the stub and sets the flag back so later tests start without them.
    resetServerHooks();
    blnDBOpen = false;
}

TEST(CardNumbers, NumbersOfCardsPendingCardsAndMemberLoginsAreTaken) {
    TempEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    // After reset, cardNumberTaken checks card IDs, pending card IDs and numeric client logins, so
    // 444444, stored nowhere, is free.
    resetServerHooks();
    dbMain.run(QStringLiteral("INSERT INTO cards (ID) VALUES (?)"), 111111);
    dbMain.run(QStringLiteral("INSERT INTO cards_pending (ID) VALUES (?)"), 222222);
    dbMain.run(QStringLiteral("INSERT INTO clients (login) VALUES (?)"), QStringLiteral("333333"));
    dbMain.run(QStringLiteral("INSERT INTO clients (login) VALUES (?)"), QStringLiteral("ann"));
    const auto& taken = serverHooks().cardNumberTaken;
    EXPECT_TRUE(taken(111111));
    EXPECT_TRUE(taken(222222));
    EXPECT_TRUE(taken(333333));
    EXPECT_FALSE(taken(444444));
}
