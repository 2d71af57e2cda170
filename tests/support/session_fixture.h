#pragma once
// The session engine behind a running link: a fresh database with cards and
// members as a test needs them, fake workstations over loopback, and
// helpers that send a workstation's messages and read the journal rows.

#include "support/link_fixture.h"

#include "core/conversions.h"
#include "server/session_engine.h"

#include <QVariant>

// The adapter of the café's own machine n, as the tests store it: "0C00000000nn".
inline QString cafeMac(int n) { return QStringLiteral("0C00000000%1").arg(n, 2, 10, QLatin1Char('0')); }

class SessionTest : public LinkTest {
protected:
    void SetUp() override;
    void TearDown() override;

    struct Card {
        qint32 id;
        double credit = 1.0 / 24;
        bool active = true;
        QVariant expiry = 50000.0;  // null: no expiry date
        bool unlimited = false;
        QString comment = {};
    };
    void addCard(const Card& card);
    struct Member {
        QString login;
        QString password = QStringLiteral("pw");
        double credit = 1.0 / 24;
        bool active = true;
        QVariant expiry = 50000.0;
        bool unlimited = false;
    };
    void addMember(const Member& member);

    // A connected workstation that has reported its names (computer name "pc"
    // and the number, workstation "PC-" and the number).
    std::unique_ptr<FakeWorkstation> station(int n);
    // Sends the messages and waits until the server handled them; received()
    // then holds what came back for them.
    void send(FakeWorkstation& w, const QByteArray& messages);
    static QByteArray msg(const char* tag, const QStringList& fields = {});
    // The session request of the workstation program.
    void request(FakeWorkstation& w, const QString& type, const QString& password, const QString& account,
                 const QString& state = QStringLiteral("2"));
    // A request that is accepted; returns the session's journal row.
    qint32 openCardSession(FakeWorkstation& w, qint32 card);
    qint32 openMemberSession(FakeWorkstation& w, const QString& login, const QString& password = QStringLiteral("pw"));

    // Time sold to card `card`, or to member `login` when it is not empty, as
    // the recharge dialog sells it: handed to the workstation the account's
    // in-use test names, if any. Returns the sale's income row.
    static qint32 sell(qint32 card, const QString& login, double time);

    // The server's record of the fake workstation's connection (none once
    // it is gone).
    std::shared_ptr<clsWorkstation> recordOf(const FakeWorkstation& w) const;
    // The workstation's link died without a word: the server has had no
    // state report on it for longer than the liveness limit, and has not
    // looked yet (no tick since).
    void fallSilent(const FakeWorkstation& w) const;
    // The workstation reports `state` and counts for `minutes` of the
    // program's clock, then reports `credit` (and a pass runs when `pass`).
    // Its count falls as time passes: a report below the count the server
    // holds comes after that time, and the reading holds what it books to
    // the time passed.
    void play(FakeWorkstation& w, double minutes, double credit, bool pass = true, const QString& state = QStringLiteral("6"));
    // The same for the time the fall from the count the server holds takes
    // (none for a rise), without a pass.
    void playTo(FakeWorkstation& w, double credit, const QString& state = QStringLiteral("6"));

    // A record standing for the workstation named `workstation` (its
    // computer name the same in lower case) with adapter `adapter`,
    // connected from `address`, holding session `session` on card `card`
    // (taken: what it books from now on earns it a regular's standing).
    static clsWorkstation cardSessionOf(const QString& workstation, const QString& adapter, qint32 card, qint32 session,
                                        const QString& address = QStringLiteral("127.0.0.1"));

    // One column of one row.
    static QVariant value(const QString& sql, const QVariant& key);
    static double cardCredit(qint32 card);
    static double memberCredit(const QString& login);
    static int count(const QString& table);
    // The answer SessionNOK with the reason, as bytes.
    static QByteArray refusal(int reason);
};
