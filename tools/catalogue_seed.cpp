// Seed step for trying the lists by hand: puts cards, members, pending cards
// and goods into the database of an installation (the one the XDG_* and HOME
// of the environment point at, made by a first start of the program), while
// the program is not running (the card and member dialogs and the goods
// editor make and change them in a running program).
//
//   XDG_DATA_HOME=... XDG_CONFIG_HOME=... HOME=... catalogue_seed [--cards N] [--members N] [--pending N] [--goods N]
//                                                                 [--tariffs]
//
// Cards get the numbers 500001 on, members the logins member1 on (password
// "pw"), pending cards 700001 on, goods "Article 1" on; a few of each are
// inactive, unlimited, without credit or low in stock. With --tariffs, a few
// tariffs for the recharge and batch dialogs too (those of the same caption
// are not added twice).
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/clock.h"
#include "platform/sqlite_database.h"
#include "platform/sqlite_transaction.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Seeds the database of a trial installation"));
    parser.addHelpOption();
    const QCommandLineOption cardsOption(QStringLiteral("cards"), QStringLiteral("Cards."), QStringLiteral("n"), QStringLiteral("12"));
    const QCommandLineOption membersOption(QStringLiteral("members"), QStringLiteral("Members."), QStringLiteral("n"), QStringLiteral("8"));
    const QCommandLineOption pendingOption(QStringLiteral("pending"), QStringLiteral("Pending cards."), QStringLiteral("n"), QStringLiteral("6"));
    const QCommandLineOption goodsOption(QStringLiteral("goods"), QStringLiteral("Goods."), QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption tariffsOption(QStringLiteral("tariffs"), QStringLiteral("Tariffs for cards, members and self-service."));
    parser.addOptions({cardsOption, membersOption, pendingOption, goodsOption, tariffsOption});
    parser.process(app);

    strDataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + resources::registryName();
    modFunctions::subGetSystemSettings();
    if (!QFileInfo::exists(strDBPath)) {
        std::fprintf(stderr, "no database at %s: start the program once first\n", qPrintable(strDBPath));
        return 1;
    }
    sqlite::Database db;
    db.open(strDBPath, strDBPassword);
    const double now = appclock::nowDay();
    sqlite::Transaction tr(db);
    for (int i = 1; i <= parser.value(cardsOption).toInt(); ++i)
        db.run(QStringLiteral("INSERT OR IGNORE INTO cards (ID, time_credit, active, date_creation, date_expiry, unlimited_play, "
                              "comment, type) VALUES (?, ?, ?, ?, ?, ?, ?, '')"),
               500000 + i, i % 5 == 0 ? 0.0 : (i % 7 + 1) / 24.0, i % 6 != 0, now - 10, now + 30, i % 9 == 0,
               i % 4 == 0 ? QStringLiteral("regular %1").arg(i) : QString());
    for (int i = 1; i <= parser.value(membersOption).toInt(); ++i)
        db.run(QStringLiteral("INSERT OR IGNORE INTO clients (login, passwd, full_name, time_credit, active, date_creation, "
                              "date_expiry, unlimited_play, type, comment) VALUES (?, 'pw', ?, ?, ?, ?, ?, ?, 0, ?)"),
               QStringLiteral("member%1").arg(i), QStringLiteral("Member Number %1").arg(i), (i % 4 + 1) / 24.0, i % 5 != 0,
               now - 20, now + 60, i == 3, QStringLiteral("plays on Fridays"));
    for (int i = 1; i <= parser.value(pendingOption).toInt(); ++i)
        db.run(QStringLiteral("INSERT OR IGNORE INTO cards_pending (ID, time_credit, price, validity, validity_type, caption, "
                              "type, comment, unlimited_play) VALUES (?, ?, ?, 30, 1, ?, '', 'printed sheet', ?)"),
               700000 + i, (i % 3 + 1) / 24.0, 20.0 * (i % 3 + 1), QStringLiteral("%1 hours").arg(i % 3 + 1), i == 4);
    for (int i = 1; i <= parser.value(goodsOption).toInt(); ++i)
        db.run(QStringLiteral("INSERT INTO services (Label, Price, Stock, stock_mode, stock_min_alert) VALUES (?, ?, ?, ?, 3)"),
               QStringLiteral("Article %1").arg(i), 10.0 + 2.5 * i, 4 + 3 * i, i % 4 == 0 ? 0 : 1);
    struct Tariff {
        const char* caption;
        double hours, price;
        int validity, unit;
        bool unlimited, cards, members, prepaid;
    };
    const Tariff tariffs[] = {
        {"1 hour", 1, 25, 30, 1, false, true, true, true},      {"3 hours, 3-hour validity", 3, 60, 3, 0, false, true, true, false},
        {"Day pass", 0, 90, 1, 1, true, true, true, false},     {"Gift 30 minutes", 0.5, 0, 7, 1, false, true, true, false},
        {"Season 180", 10, 180, 3, 3, false, true, true, false}, {"30 minutes", 0.5, 10, 1, 1, false, false, false, true},
    };
    if (parser.isSet(tariffsOption))
        for (const Tariff& t : tariffs)
            db.run(QStringLiteral("INSERT INTO recharges (caption, time, price, validity, validity_type, unlimited_play, type_card, "
                                  "type_client, type_prepaid_ss, type_postpaid_ss) SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, 0 "
                                  "WHERE NOT EXISTS (SELECT 1 FROM recharges WHERE caption = ?)"),
                   QString::fromUtf8(t.caption), t.hours / 24, t.price, t.validity, t.unit, t.unlimited, t.cards, t.members,
                   t.prepaid, QString::fromUtf8(t.caption));
    tr.commit();
    db.close();
    std::printf("seeded %s\n", qPrintable(strDBPath));
    return 0;
}
