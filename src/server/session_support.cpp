/*
 * Each message to a workstation is encoded and either written to its connection at once or, while
 * a HeldAnswers object for that workstation is open, queued in it until release() sends the queue
 * in order. The open holds sit in one function-local static list used as a stack, and send()
 * searches it from the newest entry. The rest of the file reads card and client rows into
 * AccountRow, tests their credit and expiry against today, zeroes the credit and unlimited play of
 * expired accounts, and copies row fields into the live card or client record.
 */
#include "server/session_support.h"

#include "core/clock.h"
#include "core/records.h"
#include "core/resources.h"
#include "core/user.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "server/link_send.h"
#include "server/protocol.h"
#include "server/server_hooks.h"

#include <utility>

namespace sessionsupport {

namespace {
// Open holds, innermost last: a box the request shows runs the event loop,
// and another workstation's request may be decided meanwhile.
QList<HeldAnswers*>& holds() {
    static QList<HeldAnswers*> open;
    return open;
}
}  // namespace

void send(const clsWorkstation& w, QByteArrayView tag, const QStringList& fields) {
    const QByteArray bytes = protocol::encode(tag, fields);
    // Scanning from the back gives the message to the innermost hold for this workstation,
    // skipping holds opened for other workstations in between.
    for (auto it = holds().crbegin(); it != holds().crend(); ++it) {
        // Workstations are matched by address, not by value, so only the very object the hold was
        // built with catches messages.
        if (&(*it)->workstation_ == &w) {
            (*it)->held_ << bytes;
            return;
        }
    }
    modGlobalFunctions::funSendData(w.Cnx, bytes, true);
}

HeldAnswers::HeldAnswers(const clsWorkstation& workstation) : workstation_(workstation) { holds() << this; }

HeldAnswers::~HeldAnswers() { holds().removeOne(this); }

void HeldAnswers::release() {
    // Leaving the list first means later sends go straight to the socket, and the destructor's
    // removeOne then finds nothing to remove.
    holds().removeOne(this);
    // Emptying held_ here makes a second release() send nothing.
    const QList<QByteArray> answers = std::exchange(held_, {});
    for (const QByteArray& bytes : answers) modGlobalFunctions::funSendData(workstation_.Cnx, bytes, true);
}

QString flagText(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }

void addEvent(qint32 type, qint32 session, qint32 card, const QString& login, qint32 income, const QString& label,
              qint32 level) {
    serverHooks().addEvent(type, session, card, login, income, label, level);
}

QString label(qint32 text, const clsWorkstation& w) { return modFunctions::funLoadResString(text) + w.WorkstationName; }

QString operatorLogin() { return objCurrentUser.login; }

namespace {
std::optional<double> optionalReal(sqlite::Statement& s, int column) {
    // A NULL expiry becomes nullopt, which hasExpired reads as never expiring.
    if (s.isNull(column)) return std::nullopt;
    return s.real(column);
}
}  // namespace

std::optional<AccountRow> readCard(qint32 cardId) {
    dbdetail::requireOpen(rsCards);
    auto s = dbMain.cached(QStringLiteral(
        "SELECT time_credit, unlimited_play, active, date_expiry, date_creation, comment, type FROM cards WHERE ID = ?"));
    s->bindAll(cardId);
    // A missing id yields nullopt rather than a default row.
    if (!s->next()) return std::nullopt;
    AccountRow r;
    r.timeCredit = s->real(0);
    r.unlimited = s->yesNo(1);
    r.active = s->yesNo(2);
    r.dateExpiry = optionalReal(*s, 3);
    r.dateCreation = s->real(4);
    r.comment = s->text(5);
    r.cardType = s->text(6);
    return r;
}

std::optional<AccountRow> readClient(const QString& login) {
    dbdetail::requireOpen(rsClients);
    auto s = dbMain.cached(QStringLiteral("SELECT login, passwd, time_credit, unlimited_play, active, date_expiry, "
                                          "date_creation, full_name, comment FROM clients WHERE login = ?"));
    s->bindAll(login);
    if (!s->next()) return std::nullopt;
    AccountRow r;
    r.login = s->text(0);
    r.password = s->text(1);
    r.timeCredit = s->real(2);
    r.unlimited = s->yesNo(3);
    r.active = s->yesNo(4);
    r.dateExpiry = optionalReal(*s, 5);
    r.dateCreation = s->real(6);
    r.fullName = s->text(7);
    r.comment = s->text(8);
    return r;
}

// Credit 0 without unlimited play gives true; credit -5 with unlimited play gives false.
bool hasNoCredit(const AccountRow& row) { return row.timeCredit <= 0 && !row.unlimited; }

// Only a day strictly before today counts, so an account expiring today is still valid.
bool hasExpired(const AccountRow& row) { return row.dateExpiry && *row.dateExpiry < appclock::nowDay(); }

void expireCard(qint32 cardId) {
    // Binds in order: unlimited_play false, time_credit 0.0, then the id.
    dbMain.run(QStringLiteral("UPDATE cards SET unlimited_play = ?, time_credit = ? WHERE ID = ?"), false, 0.0, cardId);
}

void expireClient(const QString& login) {
    dbMain.run(QStringLiteral("UPDATE clients SET unlimited_play = ?, time_credit = ? WHERE login = ?"), false, 0.0,
               login);
}

void copyDetails(const AccountRow& row, clsCard& card) {
    card.Active = row.active;
    card.UnlimitedPlay = row.unlimited;
    // A missing expiry becomes 0 in the live record.
    card.DateExpiry = row.dateExpiry.value_or(0);
    card.DateCreation = row.dateCreation;
    card.Comment = row.comment;
    card.CardType = row.cardType;
}

void copyDetails(const AccountRow& row, clsClient& client) {
    client.Active = row.active;
    client.UnlimitedPlay = row.unlimited;
    client.DateExpiry = row.dateExpiry.value_or(0);
    client.DateCreation = row.dateCreation;
    client.Comment = row.comment;
    client.FullName = row.fullName;
}

}  // namespace sessionsupport
