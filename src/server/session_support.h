#pragma once
// What the procedures of the session engine share: answers and events, the
// reading of a card or member row, and the copy of a row into the live
// account record of a workstation.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class clsWorkstation;
class clsCard;
class clsClient;

namespace sessionsupport {

// One framed message on the workstation's socket, logging on: dropped
// silently when the socket is not connected; a failing send raises 4646.
// While HeldAnswers is open for the workstation, the message waits there.
void send(const clsWorkstation& workstation, QByteArrayView tag, const QStringList& fields = {});

// The answers to a session request wait until what they announce is stored:
// a request whose session row cannot be written (a full disk) must not have
// told the workstation "SessionOK". release() sends them in their order; an
// object that ends without it (the request failed) drops them.
class HeldAnswers {
public:
    explicit HeldAnswers(const clsWorkstation& workstation);
    ~HeldAnswers();
    HeldAnswers(const HeldAnswers&) = delete;
    HeldAnswers& operator=(const HeldAnswers&) = delete;
    void release();

private:
    friend void send(const clsWorkstation&, QByteArrayView, const QStringList&);
    const clsWorkstation& workstation_;
    QList<QByteArray> held_;
};
// "-1" for true, "0" for false.
QString flagText(bool value);

// The event of a session, through the link's event hook.
void addEvent(qint32 type, qint32 session, qint32 card, const QString& login, qint32 income, const QString& label,
              qint32 level);
// A resource text followed by the workstation's name.
QString label(qint32 text, const clsWorkstation& workstation);
// The login of the operator logged on ("" when nobody is).
QString operatorLogin();

// A card or member row as the checks and the resume read it.
struct AccountRow {
    QString login;      // members: the login as the row holds it
    QString password;   // members
    double timeCredit = 0;
    bool unlimited = false;
    bool active = false;
    std::optional<double> dateExpiry;  // no date: never expires
    double dateCreation = 0;
    QString comment;
    QString cardType;   // cards
    QString fullName;   // members
};
std::optional<AccountRow> readCard(qint32 cardId);
// Found without regard to letter case.
std::optional<AccountRow> readClient(const QString& login);
// No credit (zero or below) and not unlimited.
bool hasNoCredit(const AccountRow& row);
bool hasExpired(const AccountRow& row);
// The expiry of an account: unlimited play off, credit 0.
void expireCard(qint32 cardId);
void expireClient(const QString& login);

// The row's fields into the live account record (not the credit).
void copyDetails(const AccountRow& row, clsCard& card);
void copyDetails(const AccountRow& row, clsClient& client);

}  // namespace sessionsupport
