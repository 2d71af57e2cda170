#pragma once
// What the dialog tests share: the lists' stand-in main window with a fresh
// database (catalogue_fixture.h), tariffs and journal rows put into the
// tables, the dialogs plugged in, and waiting for a dialog's activation.

#include "catalogue/catalogue_fixture.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <functional>

class Station;

class DialogTest : public CatalogueTest {
protected:
    void SetUp() override;
    void TearDown() override;

    struct Tariff {
        QString caption;
        double time = 1.0 / 24;
        double price = 25;
        qint32 validity = 30;
        qint32 validityType = 1;
        bool unlimited = false;
        bool card = true, member = true, prepaid = false;
    };
    void addTariff(const Tariff& t);
    // The card 500001, the member ann and a tariff of one hour for 25.
    void addCardMemberAndTariff();
    // An income row (type 2 card, 4 member, 5 self-service).
    qint32 addIncome(qint32 type, double amount, double time, const QString& label, qint32 card = 0,
                     const QString& login = {}, double stamp = 46000, bool unlimited = false);
    void addSession(qint32 card, const QString& login, double start, double connected, double disconnected = 0,
                    double offPeak = 0, const QString& station = QStringLiteral("PC-01"));
    void addUrl(qint32 card, const QString& login, double stamp, const QString& title, const QString& url);

    // Shows the dialog as its opener would (not modally: the test drives it)
    // and waits until its activation ran.
    template <class D>
    void showAndActivate(D& dialog) {
        dialog.show();
        QElapsedTimer t;
        t.start();
        while (!dialog.activated() && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    }
    // The list record of a card or member, made the dialogs' subject.
    void selectCardRecord(qint32 card);
    void selectMemberRecord(const QString& login);
    // A running session of the workstation on the card or member.
    static void runCard(Station& s, qint32 card, qint16 state = 6);
    static void runMember(Station& s, const QString& login, qint16 state = 6);
};
