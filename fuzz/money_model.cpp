#include "money_model.h"

#include "core/app_error.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "database/schema.h"
#include "server/known_workstations.h"
#include "server/protocol.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>

namespace fuzzlink {

namespace {

constexpr double kMsPerDay = 86'400'000;
// Report timing: a workstation's count may run this far ahead of the time
// that passed.
constexpr double kTiming = 5.0 / 86'400;
// Sums of credits: a difference below this is none.
constexpr double kNoise = 1e-9;
constexpr double kHour = 1.0 / 24;
constexpr float kHourPrice = 25;
constexpr double kAmountCeiling = 10'000'000;
constexpr qint32 kMinVersion = 1009300;
constexpr int kPasswordWidth = 20;
// What the model writes for a settled row's label: the rows are compared
// on whether they have one.
const QString kSettled = QStringLiteral("settled");

// Differences the books may hold beyond rounding.
constexpr double kDayRounding = 1e-6;
constexpr double kMoneyRounding = 0.01;

bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString fittedName(const char* field, const QString& name) {
    return dbschema::fitted(QStringLiteral("journ_sessions"), QLatin1String(field), name);
}

double billed(double connected, double offPeak, double disconnected) {
    return std::max(0.0, connected + offPeak * (intRatioOffPeak / 100.0) + disconnected * (intRatioDisconnected / 100.0));
}

// An amount due: a finite number from 0 to the ceiling, "." or "," its one
// decimal separator; anything else none.
std::optional<float> amountDue(const QString& text) {
    QString number = text.trimmed();
    if (number.count(u'.') + number.count(u',') > 1) return std::nullopt;
    number.replace(u',', u'.');
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(number, &ok);
    if (!ok || !(v >= 0 && v <= kAmountCeiling)) return std::nullopt;
    return static_cast<float>(v + 0.0);
}

QString number(double v) { return QString::number(v, 'g', 12); }

QString shown(const QVariant& v) { return v.isNull() ? QStringLiteral("none") : number(v.toDouble()); }

bool near(double a, double b, double rounding) { return std::abs(a - b) <= rounding; }

bool nearOrBothNone(const QVariant& a, const QVariant& b, double rounding) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return near(a.toDouble(), b.toDouble(), rounding);
}

}  // namespace

CountReading countReading(double count, double countedAt, const QList<double>& pending, double reported, double at) {
    const double passed = at - countedAt;
    double sold = 0;
    std::optional<CountReading> plausible, possible;
    for (int k = 0; k <= pending.size(); ++k) {
        if (k > 0) sold += pending.at(k - 1);
        const double used = count + sold - reported;
        if (used < -kNoise) continue;  // time that no sale gave
        const CountReading reading{k, std::max(0.0, used), reported};
        if (!possible) possible = reading;
        if (used > passed + kTiming + kNoise) continue;  // more than the time passed
        if (!plausible || std::abs(used - passed) < std::abs(plausible->used - passed) - kNoise) plausible = reading;
    }
    if (plausible) return *plausible;
    if (possible) return *possible;
    // A rise beyond every pending sale: each is taken in, nothing used, and
    // the count goes no higher than they took it: the rise credits nothing,
    // now or later.
    return {static_cast<int>(pending.size()), 0, count + sold};
}

MoneyModel::MoneyModel(const Books& seeded, const QHash<Account, AccountTerms>& terms, double startDay, qint64 startMs,
                       qint64 livenessMs)
    : books_(seeded), terms_(terms), startDay_(startDay), startMs_(startMs), ms_(startMs), livenessMs_(livenessMs) {
    books_.sold.clear();
    for (auto it = books_.sessions.cbegin(); it != books_.sessions.cend(); ++it)
        nextSession_ = std::max(nextSession_, it.key() + 1);
    for (auto it = books_.income.cbegin(); it != books_.income.cend(); ++it)
        nextIncome_ = std::max(nextIncome_, it.key() + 1);
}

double MoneyModel::now() const { return startDay_ + static_cast<double>(ms_ - startMs_) / kMsPerDay; }

int MoneyModel::connect() {
    Record r;
    r.lastStateMs = ms_;
    records_.push_back(r);
    return static_cast<int>(records_.size()) - 1;
}

bool MoneyModel::isOpen(int connection) const { return records_.at(connection).connected; }

void MoneyModel::deliver(int connection, const QByteArray& bytes) {
    Record& r = records_.at(connection);
    if (!r.connected) return;
    r.buffer += bytes;
    protocol::Frame frame;
    // A message that fails, or a refused version, stops the run: the rest
    // waits for the next arrival.
    try {
        while (protocol::takeFrame(r.buffer, frame)) handle(r, frame.tag, frame.payload);
    } catch (const Stop&) {
    } catch (const AppError&) {
    }
}

namespace {
const QString& at(const QStringList& f, int i) {
    if (i >= f.size()) throw AppError(9, QStringLiteral("Subscript out of range"));
    return f.at(i);
}
}  // namespace

void MoneyModel::handle(Record& r, const QByteArray& tag, const QByteArray& bytes) {
    using namespace protocol;
    const QByteArrayView t(tag);
    const auto is = [&t](const char* name) { return t == QByteArrayView(name); };
    const QString payload = fromWire(bytes);
    if (is(in::AppVersion)) {
        if (readInt32(payload) < kMinVersion) throw Stop{};
    } else if (is(in::WorkstationName)) {
        r.workstation = fittedName("workstation_name", payload);
        writeNamesIfNone(r);
    } else if (is(in::ComputerName)) {
        onComputerName(r, splitFields(payload));
    } else if (is(in::WorkstationState)) {
        r.state = readInt16(payload);
        if (holds(r) && r.state >= 5) r.ran = true;
        r.lastStateMs = ms_;
    } else if (is(in::SessionType)) {
        if (!r.deciding && !holds(r)) r.sessionType = readInt16(payload);
    } else if (is(in::UserID)) {
        if (holds(r)) return;
        if (r.sessionType == 2) {
            if (isNumeric(payload)) r.card = readInt32(payload);
        } else if (r.sessionType == 4) {
            r.login = payload;
        } else {
            r.card = 0;
            r.login.clear();
        }
    } else if (is(in::UserBalance)) {
        if (const auto amount = amountDue(payload)) r.balance = *amount;
    } else if (is(in::ElapsedTime) || is(in::RemTimeAparent) || is(in::DBBackupDte)) {
        readDay(payload);
    } else if (is(in::ConnectedTime)) {
        r.connectedTime = readDay(payload);
    } else if (is(in::CnxtTimeOffPeak)) {
        r.offPeak = readDay(payload);
    } else if (is(in::DisconnectedTime)) {
        r.disconnected = readDay(payload);
    } else if (is(in::RemainingTime)) {
        const double credit = std::max(0.0, readDay(payload));
        if (r.sessionType == 2 || r.sessionType == 4) onCredit(r, credit);
        else if (r.sessionType == 5) r.selfServiceCredit = credit;
    } else if (is(in::SessionOpen)) {
        onSessionOpen(r, splitFields(payload));
    } else if (is(in::ForceCardUpdate)) {
        const QStringList f = splitFields(payload);
        const double credit = std::max(0.0, readDay(at(f, 0)));
        readDay(at(f, 1));
        if (!holds(r) || r.state < 5) return;
        if (r.sessionType == 2 || r.sessionType == 4) {
            onCredit(r, credit);
            book(r);
        } else if (r.sessionType == 5) {
            r.selfServiceCredit = credit;
        }
    } else if (is(in::CheckCardBalance)) {
        if (r.sessionType == 2) readInt32(payload);
    } else if (is(in::SessionResume)) {
        onResume(r, modGlobalFunctions::funSplitString(payload, QStringLiteral("#")));
    } else if (is(in::PasswordChange)) {
        if (r.sessionType != 4 || !holds(r) || r.login.isEmpty() || payload.size() > kPasswordWidth) return;
        r.password = payload;
        const auto terms = terms_.find(memberAccount(r.login));
        if (terms != terms_.end()) terms->password = payload;
    } else if (is(in::RdyForServScreen)) {
        readBool(payload);
    }
    // The rest (chat, messages, visited pages, the server's date, the
    // session number) leave the books alone and never stop the run.
}

void MoneyModel::onComputerName(Record& r, const QStringList& f) {
    r.computer = fittedName("computer_name", at(f, 0));
    at(f, 1);
    protocol::readInt16(at(f, 2));
    const QString& mac = at(f, 3);
    r.mac = knownworkstations::isMacAddress(mac) ? mac : QString();
    writeNamesIfNone(r);
}

// A request ends the session the record holds, then is decided.
void MoneyModel::onSessionOpen(Record& r, const QStringList& f) {
    if (r.deciding) return;
    if (holds(r)) endByWorkstation(r);
    r.sessionType = protocol::readInt16(at(f, 0));
    if (r.sessionType == 2) {
        r.card = protocol::readInt32(at(f, 2));
    } else if (r.sessionType == 4) {
        r.login = at(f, 2);
        r.password = at(f, 1);
    }
    r.state = protocol::readInt16(at(f, 3));
    r.startTime = now();
    decide(r);
}

void MoneyModel::decide(Record& r) {
    const auto judge = [&](const Account& a, const std::function<bool(const AccountTerms&)>& admits) -> std::optional<double> {
        if (!books_.credits.contains(a) || !terms_.contains(a)) return std::nullopt;
        AccountTerms& t = terms_[a];
        double& credit = books_.credits[a];
        if (!admits(t) || (credit <= 0 && !t.unlimited) || !t.active) return std::nullopt;
        if (t.expiry != 0 && t.expiry < now()) {
            credit = 0;
            t.unlimited = false;
            return std::nullopt;
        }
        return credit;
    };
    switch (r.sessionType) {
    case 2: {
        if (r.card != 0 && holder(2, r.card, {}, &r)) return;
        const auto credit = judge(cardAccount(r.card), [](const AccountTerms&) { return true; });
        if (!credit) {
            r.card = 0;
            return;
        }
        return open(r, *credit);
    }
    case 4: {
        if (!r.login.isEmpty() && holder(4, 0, r.login, &r)) return;
        const auto credit =
            judge(memberAccount(r.login), [&](const AccountTerms& t) { return t.password == r.password; });
        if (!credit) {
            r.login.clear();
            r.password.clear();
            return;
        }
        r.login = terms_.value(memberAccount(r.login)).login;
        return open(r, *credit);
    }
    case 1: return open(r, 0);
    case 5:
        if (r.selfServiceCredit > 0) open(r, 0);
        return;
    default: return;
    }
}

void MoneyModel::open(Record& r, double credit) {
    if (r.sessionType != 2) r.card = 0;
    if (r.sessionType != 4) {
        r.login.clear();
        r.password.clear();
    }
    const qint32 id = nextSession_++;
    Books::SessionRow row;
    row.card = r.card;
    row.login = r.login;
    row.type = r.sessionType;
    row.start = r.startTime;
    row.computer = fittedName("computer_name", r.computer);
    row.workstation = fittedName("workstation_name", r.workstation);
    books_.sessions.insert(id, row);
    if (r.sessionType == 1) {
        Books::IncomeRow income;
        income.session = id;
        income.type = 1;
        income.date = r.startTime;
        books_.income.insert(nextIncome_++, income);
    }
    r.session = r.sticky = id;
    takeSession(r);
    if (r.sessionType == 2 || r.sessionType == 4) counts_.insert(id, Count{credit, now(), {}, Count::None});
}

void MoneyModel::takeSession(Record& r) {
    r.ran = false;
    r.unbooked = 0;
    r.connectedTime = r.offPeak = r.disconnected = 0;
    r.balance = 0;
}

// A credit reported while the session runs, read against its count.
void MoneyModel::onCredit(Record& r, double reported) {
    if (!holds(r) || r.state < 5 || r.state > 8) return;
    auto k = counts_.find(r.session);
    if (k == counts_.end()) return;
    QList<double> pending;
    for (const auto& sale : k->pending) pending << sale.second;
    const CountReading reading = countReading(k->count, k->at, pending, reported, now());
    // The count already taken, taking nothing in: no new count, its moment
    // included.
    if (reading.taken == 0 && reading.used == 0 && reading.count == k->count) return;
    r.unbooked += reading.used;
    k->pending.remove(0, reading.taken);
    k->count = reading.count;
    k->at = now();
}

void MoneyModel::book(Record& r) {
    if (r.unbooked > 0 && (r.sessionType == 2 || r.sessionType == 4)) debit(accountOf(r), r.unbooked, false);
    r.unbooked = 0;
}

// A report's use comes off any account; an ended resume's leaves an account
// played without limit as it is.
void MoneyModel::debit(const Account& a, double used, bool unlimitedKeeps) {
    const auto credit = books_.credits.find(a);
    if (credit == books_.credits.end() || (unlimitedKeeps && terms_.value(a).unlimited)) return;
    *credit = std::max(0.0, *credit - std::max(0.0, used));
}

// What the workstation reported last, into the row: its names (never an
// empty one), and for a session that ran its times and a post-paid amount.
void MoneyModel::writeFigures(const Record& r, bool ran) {
    Books::SessionRow& row = books_.sessions[r.session];
    if (const QString c = fittedName("computer_name", r.computer); !c.isEmpty()) row.computer = c;
    if (const QString w = fittedName("workstation_name", r.workstation); !w.isEmpty()) row.workstation = w;
    if (!ran) return;
    row.connected = r.connectedTime;
    row.offPeak = r.offPeak;
    row.disconnected = r.disconnected;
    if (row.type == 1) writeAmount(r.session, r.balance, billed(r.connectedTime, r.offPeak, r.disconnected));
}

void MoneyModel::writeAmount(qint32 session, std::optional<float> amount, double billedTime) {
    for (auto it = books_.income.begin(); it != books_.income.end(); ++it) {
        if (it->session != session || it->type != 1 || it->settled()) continue;
        if (amount) it->income = QVariant(static_cast<double>(*amount));
        it->time = billedTime;
    }
}

void MoneyModel::writeNamesIfNone(const Record& r) {
    if (!holds(r)) return;
    const auto row = books_.sessions.find(r.session);
    if (row == books_.sessions.end()) return;
    if (row->computer.isEmpty()) row->computer = fittedName("computer_name", r.computer);
    if (row->workstation.isEmpty()) row->workstation = fittedName("workstation_name", r.workstation);
}

void MoneyModel::closeRow(Record& r) {
    writeFigures(r, r.ran);
    book(r);
    books_.sessions[r.session].end = now();
}

void MoneyModel::closeByServer(Record& r) {
    if (!holds(r)) return;
    closeRow(r);
    r.session = -1;
}

void MoneyModel::endByWorkstation(Record& r) {
    if (!holds(r)) return;
    const qint32 id = r.session;
    closeRow(r);
    if (r.sessionType == 2 || r.sessionType == 4) markEnded(id, Count::Ended);
    r.session = -1;
}

void MoneyModel::markEnded(qint32 session, Count::End how) {
    if (!counts_.contains(session)) counts_.insert(session, Count{0, now(), {}, how});
    Count& k = counts_[session];
    k.end = how;
    k.pending.clear();
}

void MoneyModel::closeConnection(Record& r) {
    closeByServer(r);
    r.connected = false;
}

void MoneyModel::drop(int connection) {
    Record& r = records_.at(connection);
    if (r.connected) closeConnection(r);
}

void MoneyModel::advance(qint64 ms) { ms_ += ms; }

void MoneyModel::tick() {
    for (Record& r : records_)
        if (r.connected && r.lastStateMs + livenessMs_ < ms_) closeConnection(r);
    for (Record& r : records_) {
        if (!r.connected || !holds(r)) continue;
        if (r.state < 5) {
            if (r.ran) endByWorkstation(r);
            continue;
        }
        Books::SessionRow& row = books_.sessions[r.session];
        row.card = r.card;
        row.login = r.login;
        row.type = r.sessionType;
        writeFigures(r, true);
        book(r);
        r.ran = true;
    }
}

bool MoneyModel::sameWorkstation(const Record& a, const Record& b) {
    if (!a.mac.isEmpty() && !b.mac.isEmpty()) return sameText(a.mac, b.mac);
    return !a.computer.isEmpty() && sameText(a.computer, b.computer);
}

void MoneyModel::onResume(Record& r, const QStringList& f) {
    const qint32 id = protocol::readInt32(at(f, 2));
    if (!books_.sessions.contains(id)) return;
    const QString& branch = at(f, 1);
    protocol::readInt16(at(f, 3));
    const Books::SessionRow& row = books_.sessions[id];
    // Only the row's own computer, and no session the counter settled.
    bool refused = r.computer.isEmpty() || !sameText(row.computer, r.computer) || (row.type == 1 && settled(id));
    const bool running = branch == QLatin1String("1");
    if (!refused && (running || branch == QLatin1String("0"))) {
        // Its own earlier connection, not yet seen dead, is dropped.
        for (Record& other : records_)
            if (&other != &r && other.connected && (other.session == id || other.sticky == id) &&
                sameWorkstation(other, r))
                closeConnection(other);
    }
    // Held by another workstation; or the row's computer connected before
    // this one from another adapter (the one there first is the row's).
    bool earlier = true;
    for (const Record& other : records_) {
        if (&other == &r) {
            earlier = false;
            continue;
        }
        if (!other.connected) continue;
        refused = refused || other.session == id || other.sticky == id ||
                  (earlier && sameText(other.computer, row.computer) && !sameWorkstation(other, r));
    }
    // A session whose ended resume was booked: running on from a count that
    // does not know what it used away would book that again.
    refused = refused || (running && (row.type == 2 || row.type == 4) && counts_.value(id).end == Count::Booked);
    if (refused) return;
    if (branch == QLatin1String("0")) resumeEnded(r, f, id);
    else if (running) resumeRunning(r, f, id);
}

void MoneyModel::resumeEnded(Record& r, const QStringList& f, qint32 id) {
    // Fields 5 to 8: the times connected, off-peak and disconnected, the end.
    std::array<double, 4> reported{};
    for (int i = 0; i < 4; ++i) reported[i] = protocol::readDay(at(f, 5 + i));
    const auto [connected, offPeak, disconnected, end] = reported;
    const QString& kind = f.at(3);
    if (kind != QString::number(books_.sessions[id].type)) return;
    // A post-paid report sent again, its end already the row's, changes nothing.
    if (kind == QLatin1String("1") && !books_.sessions[id].end.isNull() && books_.sessions[id].end.toDouble() == end) return;
    double used = 0;
    std::optional<float> amount;
    const bool account = kind == QLatin1String("2") || kind == QLatin1String("4");
    if (account) {
        const QString& named = at(f, 9);
        used = protocol::readDay(at(f, 10));
        const Books::SessionRow& row = books_.sessions[id];
        const bool ours = kind == QLatin1String("2")
                              ? protocol::isNumeric(named) && protocol::readInt32(named) == row.card
                              : sameText(named, row.login);
        if (!ours) return;
    } else if (kind == QLatin1String("1")) {
        amount = amountDue(at(f, 9));
    }
    // The record holds this very session: its workstation ends it here.
    if (r.session == id) endByWorkstation(r);
    Books::SessionRow& row = books_.sessions[id];
    if (account) {
        // Booked once, for a session not ended yet: the count is marked
        // booked with the debit.
        if (counts_.contains(id) && counts_[id].end != Count::None) return;
        markEnded(id, Count::Booked);
        debit(row.account(), used, true);
    }
    row.connected = connected;
    row.offPeak = offPeak;
    row.disconnected = disconnected;
    row.end = end;
    if (kind != QLatin1String("1")) return;
    writeAmount(id, amount, billed(connected, offPeak, disconnected));
    // Attached again, so that the counter can take the payment.
    endByWorkstation(r);
    attach(r, id);
    takeSession(r);
    r.ran = true;
    r.balance = amount ? *amount : storedAmount(id);
    r.connectedTime = connected;
    r.offPeak = offPeak;
    r.disconnected = disconnected;
}

void MoneyModel::resumeRunning(Record& r, const QStringList& f, qint32 id) {
    const qint16 state = protocol::readInt16(at(f, 0));
    if (r.session == id) {
        // What it reported since the last pass is booked first.
        writeFigures(r, r.ran);
        book(r);
    } else {
        endByWorkstation(r);
    }
    attach(r, id);
    r.state = state;
    takeSession(r);
    const Books::SessionRow& row = books_.sessions[id];
    // From the count as stored (one its workstation ended runs again); a
    // session from before the counts, from the account's credit now.
    if ((row.type == 2 || row.type == 4) && !counts_.contains(id))
        counts_.insert(id, Count{books_.credits.value(row.account()), now(), {}, Count::None});
    else if (row.type == 2 || row.type == 4)
        counts_[id].end = Count::None;
    r.ran = true;
    r.connectedTime = row.connected;
    r.offPeak = row.offPeak;
    r.disconnected = row.disconnected;
    if (row.type == 1) r.balance = storedAmount(id);
}

void MoneyModel::attach(Record& r, qint32 id) {
    const Books::SessionRow& row = books_.sessions[id];
    r.session = r.sticky = id;
    r.sessionType = row.type;
    r.startTime = row.start;
    r.card = row.card;
    r.login = row.login;
    r.password.clear();
}

float MoneyModel::storedAmount(qint32 session) const {
    if (const auto income = incomeOf(session)) return static_cast<float>(books_.income.value(*income).income.toDouble());
    return 0;
}

MoneyModel::Record* MoneyModel::holder(qint16 type, qint32 card, const QString& login, const Record* except,
                                       bool countUsedUp) {
    for (Record& w : records_) {
        if (&w == except || !w.connected || !holds(w) || w.deciding || w.sessionType != type) continue;
        if (!countUsedUp && w.state == 8) continue;
        if (type == 2 ? w.card == card : sameText(w.login, login)) return &w;
    }
    return nullptr;
}

Account MoneyModel::accountOf(const Record& r) const {
    if (r.sessionType == 2) return cardAccount(r.card);
    if (r.sessionType == 4) return memberAccount(r.login);
    return {};
}

bool MoneyModel::settled(qint32 session) const {
    for (const auto& income : books_.income)
        if (income.session == session && income.type == 1 && income.settled()) return true;
    return false;
}

std::optional<qint32> MoneyModel::incomeOf(qint32 session) const {
    std::optional<qint32> first;
    for (auto it = books_.income.cbegin(); it != books_.income.cend(); ++it)
        if (it->session == session && it->type == 1 && (!first || it.key() < *first)) first = it.key();
    return first;
}

void MoneyModel::settle(int connection, bool paid) {
    Record& r = records_.at(connection);
    if (r.sticky == -1) return;
    const auto id = incomeOf(r.sticky);
    if (!id) return;
    Books::IncomeRow& income = books_.income[*id];
    income.paid = paid;
    income.date = now();
    income.label = kSettled;
    if (!paid) income.income = QVariant(0.0);
    r.sticky = -1;
}

void MoneyModel::pay(int connection) { settle(connection, true); }

void MoneyModel::cancel(int connection) { settle(connection, false); }

// The recharge dialog's sale of an hour to the account of the record's
// session kind, handed to the session that holds the account, if any.
void MoneyModel::sellAnHour(int connection) {
    const Record& p = records_.at(connection);
    const Account a = accountOf(p);
    if (a.isEmpty() || !books_.credits.contains(a)) return;
    Record* h = holder(p.sessionType, p.card, p.login, nullptr);
    // A session whose workstation reported it over after it ran is closed
    // first, as the tick would close it: the sale then reaches no session.
    if (h && h->state < 5 && h->ran) {
        endByWorkstation(*h);
        h = nullptr;
    }
    const qint32 id = nextIncome_++;
    Books::IncomeRow income;
    income.type = p.sessionType;
    income.card = p.sessionType == 2 ? p.card : 0;
    income.login = p.sessionType == 4 ? p.login : QString();
    income.income = QVariant(static_cast<double>(kHourPrice));
    income.paid = true;
    income.time = kHour;
    income.label = kSettled;
    income.date = now();
    books_.income.insert(id, income);
    double& credit = books_.credits[a];
    credit = std::max(0.0, credit) + kHour;
    if (h) counts_[h->session].pending.append({id, kHour});
}

qint32 MoneyModel::lastSale(int connection) const {
    const Record& p = records_.at(connection);
    qint32 last = 0;
    for (auto it = books_.income.cbegin(); it != books_.income.cend(); ++it) {
        const bool ofIt = p.sessionType == 2   ? it->type == 2 && it->card == p.card
                          : p.sessionType == 4 ? it->type == 4 && sameText(it->login, p.login)
                                               : false;
        if (ofIt) last = std::max(last, it.key());
    }
    return last;
}

// The history window's deletion of a sale: refused while a connected
// workstation holds the account (one whose credit is used up not counted)
// or when the account holds less than the time sold.
void MoneyModel::deleteLastSale(int connection) {
    const qint32 id = lastSale(connection);
    if (id == 0) return;
    const Record& p = records_.at(connection);
    const Account a = accountOf(p);
    if (holder(p.sessionType, p.card, p.login, nullptr, false)) return;
    const double sold = books_.income.value(id).time;
    double& credit = books_.credits[a];
    if (credit < sold - kNoise) return;
    books_.income.remove(id);
    credit -= sold;
    for (Count& k : counts_)
        k.pending.removeIf([id](const std::pair<qint32, double>& sale) { return sale.first == id; });
}

QStringList MoneyModel::differences(const Books& actual) const {
    QStringList out;
    const auto differ = [&](const QString& what, const QString& expected, const QString& found) {
        out << QStringLiteral("%1: predicted %2, found %3").arg(what, expected, found);
    };
    for (auto it = books_.credits.cbegin(); it != books_.credits.cend(); ++it) {
        const auto found = actual.credits.constFind(it.key());
        if (found == actual.credits.cend()) differ(it.key(), number(it.value()), QStringLiteral("no account"));
        else if (!near(*found, it.value(), kDayRounding)) differ(QStringLiteral("the credit of ") + it.key(), number(it.value()), number(*found));
    }
    for (auto it = actual.sessions.cbegin(); it != actual.sessions.cend(); ++it)
        if (!books_.sessions.contains(it.key())) differ(QStringLiteral("session %1").arg(it.key()), QStringLiteral("no row"), QStringLiteral("a row"));
    for (auto it = books_.sessions.cbegin(); it != books_.sessions.cend(); ++it) {
        const QString what = QStringLiteral("session %1").arg(it.key());
        const auto found = actual.sessions.constFind(it.key());
        if (found == actual.sessions.cend()) {
            differ(what, QStringLiteral("a row"), QStringLiteral("none"));
            continue;
        }
        const Books::SessionRow& e = *it;
        const Books::SessionRow& a = *found;
        if (e.computer != a.computer || e.workstation != a.workstation)
            differ(what + QStringLiteral(" names"), e.computer + u'/' + e.workstation, a.computer + u'/' + a.workstation);
        if (e.type != a.type || e.card != a.card || e.login != a.login)
            differ(what + QStringLiteral(" kind and account"), QStringLiteral("%1 %2 %3").arg(e.type).arg(e.card).arg(e.login),
                   QStringLiteral("%1 %2 %3").arg(a.type).arg(a.card).arg(a.login));
        if (!near(e.start, a.start, kDayRounding)) differ(what + QStringLiteral(" start"), number(e.start), number(a.start));
        if (!near(e.connected, a.connected, kDayRounding) || !near(e.offPeak, a.offPeak, kDayRounding) ||
            !near(e.disconnected, a.disconnected, kDayRounding))
            differ(what + QStringLiteral(" times"),
                   QStringLiteral("%1 %2 %3").arg(number(e.connected), number(e.offPeak), number(e.disconnected)),
                   QStringLiteral("%1 %2 %3").arg(number(a.connected), number(a.offPeak), number(a.disconnected)));
        if (!nearOrBothNone(e.end, a.end, kDayRounding)) differ(what + QStringLiteral(" end"), shown(e.end), shown(a.end));
    }
    for (auto it = actual.income.cbegin(); it != actual.income.cend(); ++it)
        if (!books_.income.contains(it.key()))
            differ(QStringLiteral("income row %1 (session %2, kind %3)").arg(it.key()).arg(it->session).arg(it->type),
                   QStringLiteral("no row"), QStringLiteral("a row of ") + shown(it->income));
    for (auto it = books_.income.cbegin(); it != books_.income.cend(); ++it) {
        const QString what = QStringLiteral("income row %1 (session %2)").arg(it.key()).arg(it->session);
        const auto found = actual.income.constFind(it.key());
        if (found == actual.income.cend()) {
            differ(what, QStringLiteral("a row of ") + shown(it->income), QStringLiteral("none"));
            continue;
        }
        const Books::IncomeRow& e = *it;
        const Books::IncomeRow& a = *found;
        if (e.session != a.session || e.type != a.type || e.card != a.card || e.login != a.login)
            differ(what + QStringLiteral(" kind and account"),
                   QStringLiteral("session %1 kind %2 %3 %4").arg(e.session).arg(e.type).arg(e.card).arg(e.login),
                   QStringLiteral("session %1 kind %2 %3 %4").arg(a.session).arg(a.type).arg(a.card).arg(a.login));
        if (!nearOrBothNone(e.income, a.income, kMoneyRounding)) differ(what + QStringLiteral(" amount"), shown(e.income), shown(a.income));
        if (e.paid != a.paid || e.label.isEmpty() != a.label.isEmpty())
            differ(what + QStringLiteral(" settlement"), e.paid ? QStringLiteral("paid") : e.label.isEmpty() ? QStringLiteral("open") : QStringLiteral("cancelled"),
                   a.paid ? QStringLiteral("paid") : a.label.isEmpty() ? QStringLiteral("open") : QStringLiteral("cancelled"));
        if (!near(e.time, a.time, kDayRounding)) differ(what + QStringLiteral(" time"), number(e.time), number(a.time));
        if (!near(e.date, a.date, kDayRounding)) differ(what + QStringLiteral(" date"), number(e.date), number(a.date));
    }
    return out;
}

}  // namespace fuzzlink
