#include "money_model.h"

#include "model_readers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace fuzzlink {

namespace {

constexpr double kMsPerDay = 86'400'000;
// Report timing: a workstation's count may run this far ahead of the time
// that passed.
constexpr double kTiming = 5.0 / 86'400;
// Sums of credits: a difference below this is none (the server's stated
// tolerance for every comparison of time credit).
constexpr double kNoise = kCreditTolerance;
constexpr qint32 kMinVersion = 1009300;
// A workstation's clock may run this much ahead of the program's between
// two counts.
constexpr double kFastest = 1.01;
// The last day number of the calendar (year 9999): no count or sale is
// larger.
constexpr double kLastDay = 2'958'465;
constexpr double kFirstDay = -657'434;  // year 100
// The most links a stored count may name.
constexpr qint64 kMostLinks = 1'000'000'000;
// A resume waits this long for its workstation's name, and at most so many.
constexpr qint64 kNameWaitMs = 10'000;
constexpr int kMostWaiting = 4;
constexpr int kPasswordWidth = 20;
// What the model writes for a settled row's label: the rows are compared
// on whether they have one.
const QString kSettled = QStringLiteral("settled");

// Differences the books may hold beyond rounding.
constexpr double kDayRounding = 1e-6;
constexpr double kMoneyRounding = 0.01;
// A stretch that goes on is written as seen going on at least this often.
constexpr double kStillSeenEvery = 10.0 / 86'400;

bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The database's comparison without letter case: ASCII letters only.
bool sameAsciiText(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto fold = [](QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z' ? QChar(c.unicode() + 32) : c; };
        if (fold(a.at(i)) != fold(b.at(i))) return false;
    }
    return true;
}

QString number(double v) { return QString::number(v, 'g', 12); }

QString shown(const QVariant& v) { return v.isNull() ? QStringLiteral("none") : number(v.toDouble()); }

bool near(double a, double b, double rounding) { return a == b || std::abs(a - b) <= rounding; }

bool still(qint16 state) { return state < 5 || state > 7; }
bool pause(qint16 state) { return state >= 9 && state <= 11; }

bool nearOrBothNone(const QVariant& a, const QVariant& b, double rounding) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return near(a.toDouble(), b.toDouble(), rounding);
}

QString describe(const Books::CountRow& k) {
    return QStringLiteral("%1 at %2, still %3 since %4 (seen %9), link %5, ended %6, still in all %7, used in all %8")
        .arg(number(k.count), number(k.countedAt), number(k.uncounted), shown(k.stillSince))
        .arg(k.link)
        .arg(k.ended)
        .arg(number(k.stillTotal), number(k.usedTotal), shown(k.stillSeen));
}

bool same(const Books::CountRow& a, const Books::CountRow& b) {
    return near(a.count, b.count, kDayRounding) && near(a.countedAt, b.countedAt, kDayRounding) &&
           near(a.uncounted, b.uncounted, kDayRounding) && nearOrBothNone(a.stillSince, b.stillSince, kDayRounding) &&
           a.link == b.link && a.ended == b.ended && near(a.stillTotal, b.stillTotal, kDayRounding) &&
           near(a.usedTotal, b.usedTotal, kDayRounding) && nearOrBothNone(a.stillSeen, b.stillSeen, kDayRounding);
}

QString describe(const Books::SaleRow& s) {
    return QStringLiteral("session %1, income row %2, %3 sold, link %4, %5, handed against the count at %6 (used %7, still %8)")
        .arg(s.session)
        .arg(s.income.isNull() ? QStringLiteral("none") : s.income.toString(), number(s.time))
        .arg(s.link)
        .arg(s.takenIn ? QStringLiteral("taken in") : QStringLiteral("pending"), shown(s.anchorAt), number(s.anchorUsed),
             number(s.anchorStill));
}

bool same(const Books::SaleRow& a, const Books::SaleRow& b) {
    return a.session == b.session && a.income.isNull() == b.income.isNull() && a.income.toLongLong() == b.income.toLongLong() &&
           near(a.time, b.time, kDayRounding) && a.link == b.link && a.takenIn == b.takenIn &&
           nearOrBothNone(a.anchorAt, b.anchorAt, kDayRounding) && near(a.anchorUsed, b.anchorUsed, kDayRounding) &&
           near(a.anchorStill, b.anchorStill, kDayRounding);
}

}  // namespace

QStringList answersDiffer(const QList<Answer>& predicted, const QList<Answer>& sent) {
    const auto shown = [](const Answer& a) {
        return (a.ok ? QStringLiteral("\"SessionOK\" ") : QStringLiteral("\"SessionNOK\" ")) + a.fields.join(u' ');
    };
    const auto same = [](const Answer& a, const Answer& b) {
        if (a.ok != b.ok || a.fields.size() != b.fields.size()) return false;
        for (qsizetype i = 0; i < a.fields.size(); ++i) {
            if (a.fields.at(i) == b.fields.at(i)) continue;
            // Figures within rounding: a credit or expiry as day-number text.
            bool x = false, y = false;
            const double u = a.fields.at(i).toDouble(&x), v = b.fields.at(i).toDouble(&y);
            if (!x || !y || i == 0 || !near(u, v, kDayRounding)) return false;
        }
        return true;
    };
    QStringList out;
    for (qsizetype i = 0; i < std::max(predicted.size(), sent.size()); ++i) {
        const QString p = i < predicted.size() ? shown(predicted.at(i)) : QStringLiteral("none");
        const QString s = i < sent.size() ? shown(sent.at(i)) : QStringLiteral("none");
        if (i >= predicted.size() || i >= sent.size() || !same(predicted.at(i), sent.at(i)))
            out << QStringLiteral("answer %1: predicted %2, sent %3").arg(i + 1).arg(p, s);
    }
    return out;
}

MoneyModel::MoneyModel(const Books& seeded, const QHash<Account, AccountTerms>& terms, double startDay, qint64 startMs,
                       qint64 livenessMs)
    : books_(seeded), terms_(terms), startDay_(startDay), startMs_(startMs), ms_(startMs), livenessMs_(livenessMs) {
    books_.sold.clear();
    for (auto it = books_.sessions.cbegin(); it != books_.sessions.cend(); ++it)
        nextSession_ = std::max(nextSession_, it.key() + 1);
    for (auto it = books_.income.cbegin(); it != books_.income.cend(); ++it)
        nextIncome_ = std::max(nextIncome_, it.key() + 1);
    // The counts are the model's own: the seeded books have none, and the
    // opening of the database starts one for the latest row of each
    // computer, when that is a card or member session without a count whose
    // account exists, from the account's credit (not below 0), on link 1,
    // nothing handed.
    books_.counts.clear();
    books_.sales.clear();
    countResumableSessions();
}

void MoneyModel::countResumableSessions() {
    QHash<QString, qint32> latest;
    for (auto it = books_.sessions.cbegin(); it != books_.sessions.cend(); ++it) {
        if (it->computer.isEmpty()) continue;
        // Grouped as the database compares names: ASCII letters without case.
        QString key = it->computer;
        for (QChar& c : key)
            if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
        qint32& id = latest[key];
        id = std::max(id, it.key());
    }
    for (const qint32 id : latest) {
        const Books::SessionRow& row = books_.sessions[id];
        const Account a = row.account();
        if (a.isEmpty() || !books_.credits.contains(a) || books_.counts.contains(id)) continue;
        Books::CountRow k;
        k.count = std::clamp(books_.credits.value(a), 0.0, kLastDay);
        k.countedAt = now();
        books_.counts.insert(id, k);
    }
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
    QByteArray tag;
    QByteArray payload;
    // A message that fails, or a refused version, stops the run: the rest
    // waits for the next arrival.
    try {
        while (readers::takeMessage(r.buffer, tag, payload)) handle(r, tag, payload);
    } catch (const Stop&) {
    } catch (const readers::Malformed&) {
    }
    // A turn due before now (its moment passed while nothing waited, and a
    // look-up came to wait behind it) comes at once, after the run that
    // asked: the throttle's timer, set for a moment passed, fires at once.
    releaseDue();
}

namespace {
const QString& at(const QStringList& f, int i) {
    if (i >= f.size()) throw readers::Malformed{};
    return f.at(i);
}
}  // namespace

bool MoneyModel::resumeUndecided(const Record& r) {
    return !r.waiting.isEmpty() || !r.heldUp.isEmpty() || r.resumesInTurn > 0;
}

// While a resume of the connection is undecided, the session's reports
// (states, credits, amounts, times: at most 256, the oldest giving way, each
// of at most 128 characters) and requests (session requests, balance
// enquiries, password changes: at most 16, a later one not kept, each of at
// most 600 characters) are kept; a state report still says the workstation
// is alive.
void MoneyModel::handle(Record& r, const QByteArray& tag, const QByteArray& bytes) {
    const auto is = [&tag](const char* name) { return tag == readers::tag(name); };
    const bool report = is("WorkstationState") || is("SessionType") || is("UserID") || is("UserBalance") ||
                        is("ElapsedTime") || is("ConnectedTime") || is("CnxtTimeOffPeak") || is("DisconnectedTime") ||
                        is("RemainingTime") || is("RemTimeAparent") || is("ForceCardUpdate");
    const bool request = is("SessionOpen") || is("CheckCardBalance") || is("PasswordChange");
    if (report || request) {
        if (resumeUndecided(r)) {
            if (is("WorkstationState")) r.lastStateMs = ms_;
            const auto ofItsKind = [&](const QPair<QByteArray, QByteArray>& k) {
                const QByteArray& t = k.first;
                return (t == readers::tag("SessionOpen") || t == readers::tag("CheckCardBalance") ||
                        t == readers::tag("PasswordChange")) == request;
            };
            const qsizetype kept = std::count_if(r.kept.cbegin(), r.kept.cend(), ofItsKind);
            if (readers::text(bytes).size() > (request ? 600 : 128) || (request && kept >= 16)) return;
            if (report && kept >= 256) r.kept.removeAt(std::find_if(r.kept.cbegin(), r.kept.cend(), ofItsKind) - r.kept.cbegin());
            r.kept.push_back({tag, bytes});
            return;
        }
        handleKept(r);
    }
    handleNow(r, tag, bytes);
}

// What was kept, in order, once no resume is undecided: one that cannot be
// read is dropped and the rest go on.
void MoneyModel::handleKept(Record& r) {
    while (!r.kept.isEmpty() && !resumeUndecided(r) && r.connected) {
        const auto k = r.kept.takeFirst();
        try {
            handleNow(r, k.first, k.second);
        } catch (const readers::Malformed&) {
        }
    }
}

void MoneyModel::handleNow(Record& r, const QByteArray& tag, const QByteArray& bytes) {
    using namespace readers;
    const auto is = [&tag](const char* name) { return tag == readers::tag(name); };
    const QString payload = text(bytes);
    if (is("AppVersion")) {
        if (int32(payload) < kMinVersion) throw Stop{};
    } else if (is("WorkstationName")) {
        r.workstation = readers::name(payload);
        writeNamesIfNone(r);
    } else if (is("ComputerName")) {
        onComputerName(r, fields(payload));
    } else if (is("WorkstationState")) {
        onState(r, int16(payload));
        if (holds(r) && r.state >= 5) r.ran = true;
        r.lastStateMs = ms_;
        // The end of a card or member session that ran is booked as it is
        // reported, not by the next pass.
        if (holds(r) && r.state < 5 && r.ran && (r.sessionType == 2 || r.sessionType == 4)) endByWorkstation(r);
    } else if (is("SessionType")) {
        if (!r.deciding && !holds(r)) r.sessionType = int16(payload);
    } else if (is("UserID")) {
        if (holds(r)) return;
        if (r.sessionType == 2) {
            if (numeric(payload)) r.card = int32(payload);
        } else if (r.sessionType == 4) {
            r.login = payload;
        } else {
            r.card = 0;
            r.login.clear();
        }
    } else if (is("UserBalance")) {
        if (const auto amount = readers::amount(payload)) r.balance = *amount;
    } else if (is("ElapsedTime") || is("RemTimeAparent") || is("DBBackupDte")) {
        day(payload);
    } else if (is("ConnectedTime")) {
        r.connectedTime = day(payload);
    } else if (is("CnxtTimeOffPeak")) {
        r.offPeak = day(payload);
    } else if (is("DisconnectedTime")) {
        r.disconnected = day(payload);
    } else if (is("RemainingTime")) {
        const double credit = std::max(0.0, day(payload));
        if (r.sessionType == 2 || r.sessionType == 4) onCredit(r, credit);
        else if (r.sessionType == 5) r.selfServiceCredit = credit;
    } else if (is("SessionOpen")) {
        onSessionOpen(r, fields(payload));
    } else if (is("ForceCardUpdate")) {
        const QStringList f = fields(payload);
        const double credit = std::max(0.0, day(at(f, 0)));
        day(at(f, 1));
        if (!holds(r) || r.state < 5) return;
        if (r.sessionType == 2 || r.sessionType == 4) {
            onCredit(r, credit);
            book(r, false);
        } else if (r.sessionType == 5) {
            r.selfServiceCredit = credit;
        }
    } else if (is("CheckCardBalance")) {
        onEnquiry(r, payload);
    } else if (is("SessionResume")) {
        const QStringList f = resumeFields(payload);
        // Before the workstation's name, it waits for it; one past the four
        // that may wait is ignored (refusing it would close the session they
        // resume).
        if (!r.computer.isEmpty()) askResume(r, f);
        else if (r.waiting.size() < kMostWaiting) r.waiting << Waiting{f, ms_};
    } else if (is("PasswordChange")) {
        if (r.sessionType != 4 || !holds(r) || r.session != r.loggedOn || r.login.isEmpty() ||
            payload.size() > kPasswordWidth)
            return;
        r.password = payload;
        const auto terms = terms_.find(memberAccount(r.login));
        if (terms != terms_.end()) terms->password = payload;
    } else if (is("RdyForServScreen")) {
        truth(payload);
    }
    // The rest (chat, messages, visited pages, the server's date, the
    // session number) leave the books alone and never stop the run.
}

void MoneyModel::onComputerName(Record& r, const QStringList& f) {
    r.computer = readers::name(at(f, 0));
    at(f, 1);
    readers::int16(at(f, 2));
    const QString& mac = at(f, 3);
    r.mac = readers::adapterAddress(mac) ? mac : QString();
    writeNamesIfNone(r);
    // An adapter reported after the session was taken without one is the
    // session's.
    if (holds(r) && !r.mac.isEmpty() && !adapters_.contains(r.session)) adapters_.insert(r.session, r.mac);
    if (!r.computer.isEmpty()) decideWaiting(r);
}

// A record's names and adapter as one key; empty without an adapter
// address and a name.
QString MoneyModel::namesAndAdapter(const Record& r) {
    QString mac = r.mac;
    mac.remove(u':').remove(u'-');
    if (mac.isEmpty() || (r.workstation.isEmpty() && r.computer.isEmpty())) return {};
    return r.workstation.toLower() + u'\n' + r.computer.toLower() + u'\n' + mac.toUpper();
}

// A session opened with a usable card or a member's right password makes
// the record's names and adapter a regular's.
void MoneyModel::noteRegular(const Record& r) {
    if (const QString names = namesAndAdapter(r); !names.isEmpty()) regulars_.insert(names);
}

// The record's names and adapter when the café knows them as a regular's
// (its look-ups go first), else empty.
QString MoneyModel::regularOf(const Record& r) const {
    const QString names = namesAndAdapter(r);
    return regulars_.contains(names) ? names : QString();
}

// The resumes that waited for the name, in the order they came.
void MoneyModel::decideWaiting(Record& r) {
    const QList<Waiting> waiting = std::exchange(r.waiting, {});
    for (const Waiting& w : waiting) askResume(r, w.fields);
}

void MoneyModel::askResume(Record& r, const QStringList& f, qint64 heldUpSince, quint64 takenBefore) {
    Lookup asked;
    asked.kind = Lookup::Resume;
    asked.fields = f;
    asked.heldUpSince = heldUpSince;
    asked.takenBefore = takenBefore;
    const auto atOnce = pace_.ask(indexOf(r), asked, ms_, regularOf(r));
    if (!atOnce) {
        ++r.resumesInTurn;  // it waits its turn
        return;
    }
    const Outcome said = onResume(r, f, heldUpSince, takenBefore);
    // What was kept is handled inside the resume's decision, before the
    // throttle counts its outcome, as the server's decision runs it.
    handleKept(r);
    pace_.answered(indexOf(r), ms_, atOnce->regular, said.noted, said.failed);
}

// A request ends the session the record holds, then is decided: a card's or
// member's when its look-up's turn comes (at once, or after a wait; one that
// comes while a request waits is ignored), any other at once.
void MoneyModel::onSessionOpen(Record& r, const QStringList& f) {
    if (r.deciding) return;
    if (holds(r)) endByWorkstation(r);
    // The account asked for is read whole before the record takes it: a
    // request whose kind or account is malformed leaves the record as the
    // end of its session left it (one malformed in its state only has taken
    // the account already).
    const qint16 type = readers::int16(at(f, 0));
    const qint32 card = type == 2 ? readers::int32(at(f, 2)) : r.card;
    const QString login = type == 4 ? readers::account(at(f, 2)) : r.login;
    const QString password = type == 4 ? readers::account(at(f, 1)) : r.password;
    r.sessionType = type;
    r.card = card;
    r.login = login;
    r.password = password;
    r.state = readers::int16(at(f, 3));
    r.startTime = now();
    if (type != 2 && type != 4) {
        decide(r);
        return;
    }
    r.deciding = true;
    const auto atOnce = pace_.ask(indexOf(r), Lookup{Lookup::Request, type, card, login, password}, ms_, regularOf(r));
    if (!atOnce) return;  // it waits its turn
    const Outcome said = decide(r);
    r.deciding = false;
    pace_.answered(indexOf(r), ms_, atOnce->regular, said.noted, said.failed);
}

// A balance enquiry: answered as a request of the record's kind would be,
// with the record's password for a member, changing nothing of the record;
// a card's or member's is a look-up that may wait its turn.
void MoneyModel::onEnquiry(Record& r, const QString& payload) {
    const qint16 type = r.sessionType;
    if (type != 2 && type != 4 && type != 5) return;
    const Lookup asked{Lookup::Enquiry, type, type == 2 ? readers::int32(payload) : 0,
                       type == 4 ? readers::account(payload) : QString(), r.password};
    if (type == 5) {
        enquire(r, asked);
        return;
    }
    const auto atOnce = pace_.ask(indexOf(r), asked, ms_, regularOf(r));
    if (!atOnce) return;
    const Outcome said = enquire(r, asked);
    pace_.answered(indexOf(r), ms_, atOnce->regular, said.noted, said.failed);
}

void MoneyModel::releaseDue() {
    while (const auto turn = pace_.next(ms_)) {
        Record& r = records_.at(turn->connection);
        Outcome said;
        try {
            if (r.connected) {
                said = makeLater(r, turn->lookup);
                if (turn->lookup.kind == Lookup::Resume) handleKept(r);  // inside the decision, as above
            }
        } catch (const readers::Malformed&) {
            // A resume that fails at its turn says nothing of itself.
        }
        pace_.made(*turn, said.noted, said.failed);
    }
}

MoneyModel::Outcome MoneyModel::makeLater(Record& r, const Lookup& asked) {
    if (asked.kind == Lookup::Enquiry) return enquire(r, asked);
    if (asked.kind == Lookup::Resume) {
        --r.resumesInTurn;
        return onResume(r, asked.fields, asked.heldUpSince, asked.takenBefore);
    }
    // A session attached while it waited (a resume the workstation sent
    // before it, which waited its turn too) stands: the request opens
    // nothing over it.
    if (holds(r)) {
        r.deciding = false;
        return {};
    }
    r.sessionType = asked.type;
    if (asked.type == 2) r.card = asked.card;
    if (asked.type == 4) {
        r.login = asked.login;
        r.password = asked.password;
    }
    r.startTime = now();  // a session starts when it is accepted
    const Outcome said = decide(r);
    r.deciding = false;
    return said;
}

int MoneyModel::verdict(qint16 type, const Account& a, const QString& password) {
    const bool card = type == 2;
    if (!books_.credits.contains(a) || !terms_.contains(a)) return card ? 1 : 5;
    const AccountTerms& t = terms_[a];
    if (!card && t.password != password) return 5;
    double& credit = books_.credits[a];
    if (credit <= 0 && !books_.unlimited.contains(a)) return card ? 3 : 7;
    if (!t.active) return card ? 2 : 6;
    const double expiry = books_.expiry.value(a);
    if (expiry != 0 && expiry < now()) {
        credit = 0;
        books_.unlimited.remove(a);
        return card ? 3 : 7;
    }
    return 0;
}

// "SessionOK" with the account's credit, expiry and unlimited play as the
// books hold them.
void MoneyModel::accept(Record& r, qint16 type, const Account& a) {
    r.answers << Answer{true,
                        {QString::number(type), QString::number(books_.credits.value(a), 'g', 17),
                         QString::number(books_.expiry.value(a), 'g', 17),
                         books_.unlimited.contains(a) ? QStringLiteral("-1") : QStringLiteral("0")}};
}

MoneyModel::Outcome MoneyModel::decide(Record& r) {
    switch (r.sessionType) {
    case 2: {
        // Another workstation's session holds the card: a failed look-up.
        if (r.card != 0 && holder(2, r.card, {}, &r)) {
            refuse(r, 4);
            return {true, true};
        }
        const Account a = cardAccount(r.card);
        if (const int why = verdict(2, a, {})) {
            r.card = 0;
            refuse(r, why);
            return {true, true};
        }
        accept(r, 2, a);
        open(r, books_.credits.value(a));
        noteRegular(r);
        return {true, false};
    }
    case 4: {
        if (!r.login.isEmpty() && holder(4, 0, r.login, &r)) {
            refuse(r, 8);
            return {true, true};
        }
        const Account a = memberAccount(r.login);
        if (const int why = verdict(4, a, r.password)) {
            r.login.clear();
            r.password.clear();
            refuse(r, why);
            return {true, true};
        }
        r.login = terms_.value(a).login;
        accept(r, 4, a);
        open(r, books_.credits.value(a));
        r.loggedOn = r.session;  // his password given and found right here
        noteRegular(r);
        return {true, false};
    }
    case 1:
        r.answers << Answer{true, {QStringLiteral("1"), QStringLiteral("0")}};
        open(r, 0);
        return {};
    case 5:
        if (r.selfServiceCredit > 0) {
            r.answers << Answer{true, {QStringLiteral("5"), QString::number(r.selfServiceCredit, 'g', 17),
                                       QStringLiteral("0"), QStringLiteral("0")}};
            open(r, 0);
        } else {
            refuse(r, 9);
        }
        return {};
    default: return {};
    }
}

MoneyModel::Outcome MoneyModel::enquire(Record& r, const Lookup& asked) {
    if (asked.type == 5) {
        if (r.selfServiceCredit > 0)
            r.answers << Answer{true, {QStringLiteral("5"), QString::number(r.selfServiceCredit, 'g', 17),
                                       QStringLiteral("0"), QStringLiteral("0")}};
        else
            refuse(r, 9);
        return {};
    }
    const Account a = asked.type == 2 ? cardAccount(asked.card) : memberAccount(asked.login);
    if (const int why = verdict(asked.type, a, asked.password)) {
        refuse(r, why);
        return {true, true};
    }
    accept(r, asked.type, a);
    return {true, false};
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
    row.computer = readers::name(r.computer);
    row.workstation = readers::name(r.workstation);
    books_.sessions.insert(id, row);
    if (r.sessionType == 1) {
        Books::IncomeRow income;
        income.session = id;
        income.type = 1;
        income.date = r.startTime;
        books_.income.insert(nextIncome_++, income);
    }
    r.session = r.sticky = id;
    tookSession(r);
    takeSession(r);
    if (r.sessionType != 2 && r.sessionType != 4) return;
    // The count from the credit sent in "SessionOK", now, on link 1.
    r.live = take(r, credit);
    storeCount(id, *r.live, false);
}

bool MoneyModel::Live::nothingToCount() const {
    if (count > kNoise) return false;
    for (const LiveSale& sale : sales)
        if (sale.pending()) return false;
    return true;
}

// The count a record takes from `credit` now, with nothing handed: what
// readings may take is counted from now; still from now only when it has
// nothing to count (the state a request carries is the one before the
// session: the workstation counts from "SessionOK").
MoneyModel::Live MoneyModel::take(const Record& r, double credit) const {
    Live k;
    k.count = std::clamp(credit, 0.0, kLastDay);
    k.at = k.capFrom = k.takenAt = now();
    if (k.nothingToCount()) {
        k.still = now();
        k.stillState = r.state;
    }
    return k;
}

// The count row as the record holds it now (the open, a resume), its
// sales rows as they are; a count begun anew has none.
void MoneyModel::storeCount(qint32 session, const Live& k, bool seen) {
    Books::CountRow& stored = books_.counts[session];
    stored.stillSeen = seen && k.still ? QVariant(now()) : QVariant();
    stored.count = k.count;
    stored.countedAt = k.at;
    stored.uncounted = k.uncounted;
    stored.stillSince = k.still ? QVariant(*k.still) : QVariant();
    stored.link = k.link;
    stored.stillTotal = k.stillTotal;
    stored.usedTotal = k.usedTotal;
    stored.ended = None;
}

void MoneyModel::takeSession(Record& r) {
    r.ran = false;
    r.figuresAt = now();
    r.unbooked = 0;
    r.connectedTime = r.offPeak = r.disconnected = 0;
    r.balance = 0;
    r.live.reset();
    r.toldEmpty = false;
}

// A state report of the session the record holds: one that makes its
// workstation still begins a still stretch, one that makes it count again
// ends it, added to the time it could not count.
void MoneyModel::onState(Record& r, qint16 state) {
    r.state = state;
    if (holds(r) && r.live) settleStill(r, true);
}

// The workstation is still in a state other than 5 to 7 that it reported
// for the session (a state report, its resume), and whatever its state while
// its count is at 0 with nothing handed to it.
void MoneyModel::settleStill(Record& r, bool byReport) {
    Live& k = *r.live;
    if (byReport) k.stateReported = true;
    const bool isStill = (k.stateReported && still(r.state)) || k.nothingToCount();
    if (isStill == k.still.has_value()) return;
    if (isStill) {
        k.still = now();
        k.stillState = r.state;
        k.stillByReport = byReport;
    } else {
        endStill(k, now());
    }
    k.dirty = true;
}

void MoneyModel::endStill(Live& k, double at) const {
    if (!k.still) return;
    const double stretch = std::max(0.0, at - *k.still);
    k.uncounted += stretch;
    k.stillTotal += stretch;
    k.still.reset();
}

// The time passed since the count: the wall clock's, less the time the
// workstation was still; never below 0.
double MoneyModel::passed(const Live& k) const {
    double p = (now() - k.at) - k.uncounted;
    if (k.still) p -= now() - *k.still;
    return std::max(0.0, p);
}

// The fastest a count may fall against time: the café's ratios as
// fractions (a workstation may count pre-paid time off peak, or
// disconnected, at them), the largest, and never below 1.
double MoneyModel::fastest() const {
    double r = 1;
    for (const qint16 percent : {offPeakRatio_, disconnectedRatio_}) r = std::max(r, percent / 100.0);
    return r;
}

// What readings may still take, from the moment the record took the
// session: the time since by the program's clock, at the fastest a count may
// fall, 1 % on top for a clock ahead, and 5 s once for a report's way; less
// what they took. Never below 0.
double MoneyModel::allowance(const Live& k) const {
    const double since = now() > k.capFrom ? now() - k.capFrom : 0.0;
    const double most = since * fastest() * kFastest + kTiming;
    return most > k.capUsed ? most - k.capUsed : 0.0;
}

// A post-paid session's billed time: its connected time, its off-peak time
// weighted by "Off peak ratio" and its disconnected time by
// "Disconnected/connected" (whole percents); below 0 (times reported below
// 0) none.
double MoneyModel::billed(double connected, double offPeak, double disconnected) const {
    double t = connected;
    t += offPeak * offPeakRatio_ / 100.0;
    t += disconnected * disconnectedRatio_ / 100.0;
    return t > 0 ? t : 0.0;
}

// Use read now: booked with the next write, and held to the allowance.
void MoneyModel::use(Record& r, double used) {
    r.unbooked += used;
    r.live->usedTotal += used;
    r.live->capUsed += used;
}

// A credit reported while the session runs, read against its count.
void MoneyModel::onCredit(Record& r, double reported) {
    if (!holds(r) || r.state < 5 || r.state > 8 || !r.live) return;
    Live& k = *r.live;
    QList<PendingSale> pending;
    QList<int> at;
    for (int i = 0; i < k.sales.size(); ++i) {
        const LiveSale& sale = k.sales.at(i);
        if (!sale.pending()) continue;
        pending << PendingSale{sale.time, sale.link};
        at << i;
    }
    const CountReading reading = countReading(k.count, passed(k), allowance(k), pending, k.link, reported);
    // The count already taken, taking nothing in and dropping nothing: no
    // new count, its moment and still time included; the sales still
    // pending are read again all the same.
    if (reading.same) {
        const auto pendingNow = [&k] {
            return std::count_if(k.sales.cbegin(), k.sales.cend(), [](const LiveSale& s) { return s.pending(); });
        };
        const auto before = pendingNow();
        readAgain(r);
        if (pendingNow() != before) {
            settleStill(r, false);
            k.dirty = true;
        }
        return;
    }
    use(r, reading.used);
    for (int i = 0; i < at.size(); ++i) {
        if (reading.taken.at(i)) k.sales[at.at(i)].takenIn = true;
        if (reading.dropped.at(i)) k.sales[at.at(i)].dropped = true;
    }
    // The count from now: a still stretch going on goes on from now, begun
    // as it was.
    k.count = reading.count;
    if (k.still) {
        const qint16 state = k.stillState;
        const bool byReport = k.stillByReport;
        endStill(k, now());
        k.still = now();
        k.stillState = state;
        k.stillByReport = byReport;
    }
    k.at = now();
    k.uncounted = 0;
    readAgain(r);
    settleStill(r, false);
    k.dirty = true;
}

// Step 7 of a reading: the sales still pending (of the report's link: the
// others were dropped) read again over the time since the count the oldest
// of them was handed against. B is the use read since that count, PA the
// time passed since it (its wall time less the still time since); those it
// takes in are taken in now, their time booked as used within the
// allowance (what the workstation counted beyond it does not come off the
// account); the count stays the report.
void MoneyModel::readAgain(Record& r) {
    Live& k = *r.live;
    QList<LiveSale*> pending;
    for (LiveSale& sale : k.sales)
        if (sale.pending()) pending << &sale;
    if (pending.isEmpty()) return;
    const LiveSale& oldest = *pending.first();
    const double stillNow = k.stillTotal + (k.still ? now() - *k.still : 0.0);
    const double b = k.usedTotal - oldest.anchorUsed;
    const double pa = std::max(0.0, now() - oldest.anchorAt - (stillNow - oldest.anchorStill));
    QList<double> times;
    for (const LiveSale* sale : pending) times << sale->time;
    double taken = 0;
    for (int j = fuzzlink::readAgain(b, pa, times); j > 0; --j) {
        pending[j - 1]->takenIn = true;
        taken += pending.at(j - 1)->time;
    }
    use(r, std::min(taken, allowance(k)));
}

// What the session used, off its account, with its count written (when it
// changed since the last write): the count, its moment, still time and
// link, the sales shown taken in marked, the dropped ones gone.
void MoneyModel::book(Record& r, bool stamp) {
    if (r.unbooked > 0 && (r.sessionType == 2 || r.sessionType == 4)) debit(accountOf(r), r.unbooked, false);
    r.unbooked = 0;
    if (stamp && holds(r) && r.live && !r.live->dirty && r.live->still && now() - r.live->seenAt >= kStillSeenEvery) {
        books_.counts[r.session].stillSeen = QVariant(now());
        r.live->seenAt = now();
    }
    writeCount(r);
}

void MoneyModel::writeCount(Record& r) {
    if (!holds(r) || !r.live || !r.live->dirty) return;
    Live& k = *r.live;
    const int ended = books_.counts.value(r.session).ended;
    storeCount(r.session, k);
    books_.counts[r.session].ended = ended;
    for (const LiveSale& sale : k.sales) {
        if (sale.dropped) books_.sales.remove(sale.row);
        else if (sale.takenIn && books_.sales.contains(sale.row)) books_.sales[sale.row].takenIn = true;
    }
    k.sales.removeIf([](const LiveSale& sale) { return sale.dropped; });
    k.dirty = false;
    k.seenAt = now();  // what it wrote says a stretch going on is seen now
}

// A report's use comes off any account; an ended resume's leaves an account
// played without limit as it is.
void MoneyModel::debit(const Account& a, double used, bool unlimitedKeeps) {
    const auto credit = books_.credits.find(a);
    if (credit == books_.credits.end() || (unlimitedKeeps && books_.unlimited.contains(a))) return;
    *credit = std::max(0.0, *credit - std::max(0.0, used));
}

// What the workstation reported last, into the row: its names (never an
// empty one), and for a session that ran its times and a post-paid amount.
void MoneyModel::writeFigures(const Record& r, bool ran) {
    Books::SessionRow& row = books_.sessions[r.session];
    if (const QString c = readers::name(r.computer); !c.isEmpty()) row.computer = c;
    if (const QString w = readers::name(r.workstation); !w.isEmpty()) row.workstation = w;
    if (!ran) return;
    Figures f{r.connectedTime, r.offPeak, r.disconnected, r.balance};
    if (row.type == 1) f = bounded(r.session, f, std::max(0.0, now() - r.figuresAt));
    row.connected = f.connected;
    row.offPeak = f.offPeak;
    row.disconnected = f.disconnected;
    if (row.type == 1) writeAmount(r.session, f.amount, billed(f.connected, f.offPeak, f.disconnected));
}

MoneyModel::Figures MoneyModel::bounded(qint32 session, const Figures& reported, double since) const {
    const Books::SessionRow& row = books_.sessions.value(session);
    double room = since * kFastest + kTiming;
    const auto take = [&room](double booked, double got) {
        const double added = std::min(std::max(0.0, got - booked), room);
        room -= added;
        return std::min(got, booked + added);
    };
    Figures out = reported;
    out.connected = take(row.connected, reported.connected);
    out.offPeak = take(row.offPeak, reported.offPeak);
    out.disconnected = take(row.disconnected, reported.disconnected);
    if (out.amount) {
        std::optional<float> booked;
        for (const Books::IncomeRow& i : books_.income)
            if (i.session == session && i.type == 1 && !i.income.isNull()) booked = static_cast<float>(i.income.toDouble());
        out.amount = static_cast<float>(std::max<double>(*out.amount, booked.value_or(0)));
    }
    return out;
}

double MoneyModel::figuresAnchor(qint32 session) const {
    const Books::SessionRow& row = books_.sessions.value(session);
    const double at = row.start + row.connected + row.offPeak + row.disconnected;
    return std::isfinite(at) ? std::clamp(at, std::min(row.start, now()), now()) : now();
}

double MoneyModel::endedUse(qint32 session, double reported) const {
    const Books::SessionRow& row = books_.sessions.value(session);
    const double written = row.start + row.connected + row.offPeak + row.disconnected;
    double from = written > row.start && written <= now() ? written : row.start;
    if (const auto c = books_.counts.constFind(session);
        c != books_.counts.cend() && std::isfinite(c->countedAt) && c->countedAt >= kFirstDay && c->countedAt <= now() + kNoise)
        from = c->countedAt;
    const double since = now() > from ? now() - from : 0.0;
    return std::clamp(reported, 0.0, since * fastest() * kFastest + kTiming);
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
    if (row->computer.isEmpty()) row->computer = readers::name(r.computer);
    if (row->workstation.isEmpty()) row->workstation = readers::name(r.workstation);
}

void MoneyModel::closeRow(Record& r) {
    writeFigures(r, r.ran);
    book(r);
    books_.sessions[r.session].end = now();
}

// The server closes it while the workstation may go on: a still stretch
// ends here (from now on the server sees nothing), the count stays.
void MoneyModel::closeByServer(Record& r) {
    if (!holds(r)) return;
    // A stretch of a count at 0 with nothing handed goes on: that
    // workstation has nothing to count, seen or not.
    if (r.live && r.live->still && !r.live->nothingToCount()) {
        endStill(*r.live, now());
        r.live->dirty = true;
    }
    closeRow(r);
    r.session = -1;
    r.live.reset();
}

// Its workstation ends it: a session ended while paused also books what it
// counted before the pause (the time passed at the pause's start, never
// more than the count nor the allowance: the count as read at that moment)
// when a state report on this connection began the pause and the count was
// taken on it; the count is marked ended; under a keep-credit constant of 0
// what it left, its count, is then taken off the account.
void MoneyModel::endByWorkstation(Record& r) {
    if (!holds(r)) return;
    const qint32 id = r.session;
    const bool account = r.sessionType == 2 || r.sessionType == 4;
    if (r.live && r.live->still && r.live->stillByReport && pause(r.live->stillState) && r.live->at >= r.live->takenAt) {
        Live& k = *r.live;
        const double before = std::min({k.count, std::max(0.0, (*k.still - k.at) - k.uncounted), allowance(k)});
        // Read as a count at the pause's start: what it counted before it
        // (nothing counted, nothing changes).
        if (before > 0) {
            use(r, before);
            k.count -= before;
            k.at = *k.still;
            k.uncounted = 0;
            k.dirty = true;
        }
    }
    const double left = r.live ? r.live->count : 0;
    closeRow(r);
    // A post-paid session its workstation ended changes no more but at the
    // counter.
    if (books_.sessions.value(id).type == 1) markEnded(id, Ended);
    if (account) {
        markEnded(id, Ended);
        // The row's own kind says which constant applies.
        const qint16 kind = books_.sessions.value(id).type;
        if (!(kind == 4 ? memberKeeps_ : cardKeeps_) && r.ran) {
            const Account a = books_.sessions.value(id).account();
            if (books_.credits.contains(a)) books_.credits[a] = std::max(0.0, books_.credits[a] - left);
        }
    }
    r.session = -1;
    r.live.reset();
}

void MoneyModel::markEnded(qint32 session, End how) {
    if (!books_.counts.contains(session)) {
        Books::CountRow k;
        k.countedAt = now();
        books_.counts.insert(session, k);
    }
    books_.counts[session].ended = how;
    for (auto it = books_.sales.begin(); it != books_.sales.end();)
        it = it->session == session ? books_.sales.erase(it) : std::next(it);
}

void MoneyModel::closeConnection(Record& r) {
    closeByServer(r);
    r.waiting.clear();
    r.kept.clear();
    r.resumesInTurn = 0;
    r.connected = false;
    pace_.drop(indexOf(r));  // its look-ups are never made
}

void MoneyModel::drop(int connection) {
    Record& r = records_.at(connection);
    if (r.connected) closeConnection(r);
}

void MoneyModel::advance(qint64 ms) { ms_ += ms; }

void MoneyModel::kill() {
    // The program that starts again holds no record of them: the counter's
    // steps find no account for a workstation until it is back.
    for (Record& r : records_) {
        r.connected = false;
        r.sessionType = 0;
        r.card = 0;
        r.login.clear();
        r.session = -1;
        r.sticky = -1;
        r.live.reset();
        r.waiting.clear();
        r.heldUp.clear();
        r.kept.clear();
        r.resumesInTurn = 0;
        r.unbooked = 0;
        r.deciding = false;
    }
    pace_ = LookupPace{};
    // The adapters are kept with their sessions across the restart.
    // Rows left open end at their last write-back, never later than now.
    for (Books::SessionRow& row : books_.sessions)
        if (row.end.isNull())
            row.end = std::min(now(), row.start + std::max(0.0, row.connected + row.offPeak + row.disconnected));
    countResumableSessions();
}

void MoneyModel::tick() {
    for (Record& r : records_)
        if (r.connected && r.lastStateMs + livenessMs_ < ms_) closeConnection(r);
    // Resumes whose name did not come in time are decided (and refused).
    for (Record& r : records_)
        if (r.connected && !r.waiting.isEmpty() && r.waiting.first().arrivedMs + kNameWaitMs <= ms_) {
            try {
                decideWaiting(r);
            } catch (const readers::Malformed&) {
            }
        }
    // Resumes held up by an earlier connection that has gone or fallen
    // silent, or that waited the liveness limit, are decided in order.
    for (Record& r : records_)
        if (r.connected && heldUpDone(r)) {
            const QList<Waiting> kept = std::exchange(r.heldUp, {});
            try {
                for (const Waiting& w : kept) askResume(r, w.fields, w.arrivedMs, w.takenBefore);
            } catch (const readers::Malformed&) {
            }
        }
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
        if (r.sessionType == 1) r.figuresAt = now();
        book(r);
        r.ran = true;
    }
    tellEmpty();
    releaseDue();  // as after a run over a connection's input
}

// A workstation that plays (5 to 7) a card or member session counting from
// more than 0 on an account that holds 0 and is not played without limit is
// told to close, once for the session as it holds it.
void MoneyModel::tellEmpty() {
    for (Record& r : records_) {
        if (!r.connected || !holds(r) || !r.live || r.toldEmpty || r.state < 5 || r.state > 7) continue;
        if (!(r.live->count > kNoise)) continue;
        const Account a = accountOf(r);
        if (!books_.credits.contains(a) || books_.unlimited.contains(a) || books_.credits.value(a) > kNoise) continue;
        r.toldEmpty = true;
        ++r.closesSent;
    }
}

bool MoneyModel::sameWorkstation(const Record& earlier, const Record& newcomer) {
    if (!earlier.mac.isEmpty()) return sameText(earlier.mac, newcomer.mac);
    return !earlier.computer.isEmpty() && sameText(earlier.computer, newcomer.computer);
}

const MoneyModel::Record* MoneyModel::liveHolder(const Record& r, qint32 session) const {
    for (const Record& other : records_)
        if (&other != &r && other.connected && (other.session == session || other.sticky == session) &&
            sameWorkstation(other, r) && other.lastStateMs + livenessMs_ >= ms_)
            return &other;
    return nullptr;
}

bool MoneyModel::heldUpDone(const Record& r) const {
    if (r.heldUp.isEmpty()) return false;
    const Waiting& first = r.heldUp.first();
    if (ms_ - first.arrivedMs > livenessMs_) return true;
    try {
        return !liveHolder(r, readers::int32(at(first.fields, 2)));
    } catch (const readers::Malformed&) {
        return true;
    }
}

MoneyModel::Outcome MoneyModel::onResume(Record& r, const QStringList& f, qint64 heldUpSince, quint64 takenBefore) {
    // Behind the resumes held up on this connection, in order; at most four
    // wait.
    const auto holdUp = [&](qint64 since, quint64 before) {
        if (r.heldUp.size() < kMostWaiting) r.heldUp << Waiting{f, since, before};
    };
    if (heldUpSince < 0 && !r.heldUp.isEmpty()) {
        holdUp(ms_, r.taken);
        return {};
    }
    // One that waited while its record took a session: ignored, unsaid.
    if (heldUpSince >= 0 && takenBefore != r.taken) return {};
    const qint32 id = readers::int32(at(f, 2));
    const QString& branch = at(f, 1);
    readers::int16(at(f, 3));
    const bool running = branch == QLatin1String("1");
    // Neither running nor ended: none a workstation sends, a failure.
    const bool books = running || branch == QLatin1String("0");
    // No such session: refused as another computer's, a running one told to
    // close; a failed look-up.
    if (!books_.sessions.contains(id)) {
        if (running) ++r.closesSent;
        return {true, true};
    }
    const Books::SessionRow& row = books_.sessions[id];
    // Only the row's own computer, from the adapter its workstation reported
    // this run if one did; running, only its computer's latest session, and
    // no card or member session that has ended: else a failed look-up. And
    // no session the counter settled (its own computer is told the
    // settlement instead).
    const bool ownComputer = !r.computer.isEmpty() && sameText(row.computer, r.computer);
    bool later = false;
    for (auto it = books_.sessions.cbegin(); running && it != books_.sessions.cend(); ++it)
        later = later || (it.key() > id && sameAsciiText(it->computer, row.computer));
    const bool adapterKnown = adapters_.contains(id);
    const bool otherAdapter = adapterKnown && !sameText(adapters_.value(id), r.mac);
    const bool settledRow = ownComputer && !otherAdapter && row.type == 1 && settled(id);
    const bool notIts = !ownComputer || otherAdapter ||
                        (!settledRow && (later || (running && (row.type == 1 || row.type == 2 || row.type == 4) &&
                                                   ended(id) > 0)));
    bool refused = notIts || settledRow;
    if (!refused && books) {
        if (liveHolder(r, id)) {
            // A live workstation keeps its session: the resume waits until
            // it has gone or fallen silent, at most the liveness limit.
            if (heldUpSince < 0 || ms_ - heldUpSince <= livenessMs_) {
                holdUp(heldUpSince < 0 ? ms_ : heldUpSince, heldUpSince < 0 ? r.taken : takenBefore);
                return {true, false};
            }
            refused = true;
        } else {
            // Its own earlier connection, silent past the liveness limit and
            // not yet seen dead, is dropped.
            for (Record& other : records_)
                if (&other != &r && other.connected && (other.session == id || other.sticky == id) &&
                    sameWorkstation(other, r))
                    closeConnection(other);
        }
    }
    // Held by another workstation; or, where no adapter of the session's
    // workstation is known this run, the row's computer connected before
    // this one from another adapter (the one there first is the row's).
    bool earlier = true;
    for (const Record& other : records_) {
        if (&other == &r) {
            earlier = false;
            continue;
        }
        if (!other.connected) continue;
        refused = refused || other.session == id || other.sticky == id ||
                  (!adapterKnown && earlier && sameText(other.computer, row.computer) && !sameWorkstation(other, r));
    }
    if (refused) {
        // Every refused running resume is told to close.
        if (running && !settledRow) ++r.closesSent;
        return {true, notIts || !books};
    }
    if (branch == QLatin1String("0")) return {true, !resumeEnded(r, f, id)};
    if (running) resumeRunning(r, f, id);
    return {true, !books};
}

bool MoneyModel::resumeEnded(Record& r, const QStringList& f, qint32 id) {
    // Fields 5 to 8: the times connected, off-peak and disconnected, the end.
    std::array<double, 4> reported{};
    for (int i = 0; i < 4; ++i) reported[i] = readers::day(at(f, 5 + i));
    const auto [connected, offPeak, disconnected, end] = reported;
    const QString& kind = f.at(3);
    if (kind != QString::number(books_.sessions[id].type)) return false;
    // A post-paid session that has ended (its workstation ended it, or its
    // ended resume was booked) changes no more but at the counter: the
    // report writes nothing; a connection that does not hold the session is
    // attached for the payment only.
    const auto attachForPayment = [&] {
        if (holds(r) || r.sticky == id) return;
        r.sticky = id;
        r.sessionType = 1;
        r.startTime = books_.sessions[id].start;
        r.balance = storedAmount(id);
    };
    if (kind == QLatin1String("1") && ended(id) > 0) {
        attachForPayment();
        return true;
    }
    double used = 0;
    std::optional<float> amount;
    const bool account = kind == QLatin1String("2") || kind == QLatin1String("4");
    if (account) {
        const QString& named = at(f, 9);
        used = readers::day(at(f, 10));
        const Books::SessionRow& row = books_.sessions[id];
        const bool ours = kind == QLatin1String("2")
                              ? readers::numeric(named) && readers::int32(named) == row.card
                              : sameText(named, row.login);
        if (!ours) return false;
    } else if (kind == QLatin1String("1")) {
        amount = readers::amount(at(f, 9));
    }
    // The record holds this very session: its workstation ends it here, and
    // the report adds nothing.
    if (r.session == id) endByWorkstation(r);
    if (kind == QLatin1String("1") && ended(id) > 0) return true;
    Books::SessionRow& row = books_.sessions[id];
    if (account) {
        // Booked once, for a session not ended yet: the count is marked
        // booked with the debit.
        if (ended(id) > 0) return true;
        // No more than the time since its last stored count could take.
        used = endedUse(id, used);
        markEnded(id, Booked);
        debit(row.account(), used, true);
    }
    // A post-paid session's times and amount only as far as the time since
    // its figures were stored allows.
    Figures g{connected, offPeak, disconnected, amount};
    if (kind == QLatin1String("1")) g = bounded(id, g, std::max(0.0, now() - figuresAnchor(id)));
    row.connected = g.connected;
    row.offPeak = g.offPeak;
    row.disconnected = g.disconnected;
    row.end = end;
    if (kind != QLatin1String("1")) return true;
    writeAmount(id, g.amount, billed(g.connected, g.offPeak, g.disconnected));
    markEnded(id, Booked);
    // Attached again for the payment only, so that the counter can take it
    // and no report changes what was booked.
    endByWorkstation(r);
    attachForPayment();
    return true;
}

void MoneyModel::resumeRunning(Record& r, const QStringList& f, qint32 id) {
    const qint16 state = readers::int16(at(f, 0));
    const bool another = r.session != id;
    // The same connection: its still stretch and what readings may take go
    // on.
    std::optional<Live> before;
    if (!another) {
        before = r.live;
        // What it reported since the last pass is booked first (the count
        // written), and read back below, on the same link.
        writeFigures(r, r.ran);
        book(r);
    } else {
        endByWorkstation(r);
    }
    attach(r, id);
    // A request whose look-up waits opens nothing over it: it is under way
    // no more, and the in-use tests see the account held here.
    r.deciding = false;
    r.state = state;
    takeSession(r);
    const Books::SessionRow& row = books_.sessions[id];
    if (row.type == 2 || row.type == 4) r.live = storedCount(r, id, before);
    r.ran = true;
    r.connectedTime = row.connected;
    r.offPeak = row.offPeak;
    r.disconnected = row.disconnected;
    if (row.type == 1) r.balance = storedAmount(id);
    // On another connection, a post-paid workstation's next report may add
    // what it played away: the figures hold as of the row's last write.
    if (row.type == 1 && another) r.figuresAt = figuresAnchor(id);
}

// The count a running resume takes: as stored, when its figures (and those
// of its pending sales) are ones a workstation could count. On another
// connection: on the next link, what readings may take counted from the
// stored count's moment (what it played away may be read), a stretch the row
// shows going on ended at the row's end unless the workstation has nothing
// to count (that one goes on). On the same connection (`before`, the count
// the record held), the stretch and what readings may take go on. Then the
// resume's state begins or ends a stretch. A count that is not taken (or
// none: a session from before the counts) is replaced by one from the
// account's credit as it stands, now, on link 1, nothing handed.
MoneyModel::Live MoneyModel::storedCount(const Record& r, qint32 id, const std::optional<Live>& before) {
    const Books::SessionRow& row = books_.sessions[id];
    const Account a = row.account();
    const auto day = [](double v) { return std::isfinite(v) && v >= 0 && v <= kLastDay; };
    const auto moment = [this](double v) { return std::isfinite(v) && v >= kFirstDay && v <= now() + kNoise; };
    const auto stored = books_.counts.constFind(id);
    bool takes = stored != books_.counts.cend() && day(stored->count) && day(stored->uncounted) &&
                 day(stored->stillTotal) && day(stored->usedTotal) && stored->uncounted <= stored->stillTotal + kNoise &&
                 moment(stored->countedAt) && (stored->stillSince.isNull() || moment(stored->stillSince.toDouble())) &&
                 stored->link >= 1 && stored->link <= kMostLinks;
    // A pending sale (one a count showed taken in is no longer read) that is
    // not a sale of the session's own account, was handed on no link the
    // count has known, or against a count that is none, makes the whole
    // count one not to take: the account as it stands holds every sale. One
    // taken over from an earlier version's hive names no income row and no
    // count: it is read against the stored one.
    QList<LiveSale> sales;
    for (auto it = books_.sales.cbegin(); takes && it != books_.sales.cend(); ++it) {
        if (it->session != id) continue;
        LiveSale sale{it.key(), it->income.toInt(), it->time, it->link, it->takenIn, false};
        if (it->anchorAt.isNull()) {
            sale.anchorAt = stored->countedAt;
            sale.anchorUsed = stored->usedTotal;
            sale.anchorStill = stored->stillTotal - stored->uncounted;
        } else {
            sale.anchorAt = it->anchorAt.toDouble();
            sale.anchorUsed = it->anchorUsed;
            sale.anchorStill = it->anchorStill;
        }
        sales << sale;
        if (it->takenIn) continue;
        const auto income = books_.income.constFind(it->income.toInt());
        const bool ofTheAccount = it->income.isNull() ||
                                  (income != books_.income.cend() && (income->type == 2 || income->type == 4) &&
                                   (income->type == 2 ? cardAccount(income->card) : memberAccount(income->login)) == a);
        takes = day(it->time) && ofTheAccount && it->link >= 1 && it->link <= stored->link && moment(sale.anchorAt) &&
                day(sale.anchorUsed) && day(sale.anchorStill);
    }
    Live k;
    if (!takes) {
        k = take(r, books_.credits.value(a));
        if (stored != books_.counts.cend()) {
            if (const auto from = replacedFrom(row, stored->countedAt)) {
                k.count = std::clamp(books_.credits.value(a) - soldAway(a, id, *from), 0.0, kLastDay);
                k.at = k.capFrom = *from;
                k.capUsed = 0;
            }
        }
        for (auto it = books_.sales.begin(); it != books_.sales.end();)
            it = it->session == id ? books_.sales.erase(it) : std::next(it);
    } else {
        k.count = stored->count;
        k.at = stored->countedAt;
        k.uncounted = stored->uncounted;
        k.stillTotal = stored->stillTotal;
        k.usedTotal = stored->usedTotal;
        k.link = stored->link + (before ? 0 : 1);
        k.sales = sales;
        if (before) {
            k.capFrom = before->capFrom;
            k.capUsed = before->capUsed;
            k.takenAt = before->takenAt;
        } else {
            k.capFrom = k.at;
            k.takenAt = now();
        }
        if (!stored->stillSince.isNull()) {
            const double since = stored->stillSince.toDouble();
            if (before) {
                // The same connection: the stretch goes on, begun as it was.
                k.still = since;
                k.stillState = before->stillState;
                k.stillByReport = before->stillByReport;
            } else if (k.nothingToCount()) {
                // Nothing to count, seen or not: it goes on.
                k.still = since;
                k.stillState = r.state;
            } else {
                // The program stopped without closing the session: last seen
                // still where the tables last said so, or at the row's end
                // if that is later.
                k.still = since;
                const double seen = stored->stillSeen.isNull() ? since : stored->stillSeen.toDouble();
                endStill(k, std::max({since, row.end.isNull() ? since : row.end.toDouble(), seen}));
            }
        }
    }
    // The state the resume reports.
    k.stateReported = true;
    const bool isStill = still(r.state) || k.nothingToCount();
    if (isStill && !k.still) {
        k.still = now();
        k.stillState = r.state;
        k.stillByReport = false;
    } else if (!isStill && k.still) {
        endStill(k, now());
    }
    k.dirty = false;
    k.seenAt = now();
    storeCount(id, k, takes);
    return k;
}

// A stored count that is not taken is replaced by one that counts from its
// own moment T when that is a moment of the session (from the row's start
// to now), else from the row's last write-back (its start and the times
// written back) when that is later than the start and not after now; else
// (none) from the resume, the account as it stands.
std::optional<double> MoneyModel::replacedFrom(const Books::SessionRow& row, double storedAt) const {
    const auto during = [&](double t) { return std::isfinite(t) && row.start <= t && t <= now(); };
    if (during(storedAt)) return storedAt;
    const double writtenBack = row.start + (row.connected + row.offPeak + row.disconnected);
    if (writtenBack > row.start && during(writtenBack)) return writtenBack;
    return std::nullopt;
}

// The time sold to the account after `from` that was never handed to
// session `id`: its workstation, away, had none of it, though the account
// holds it.
double MoneyModel::soldAway(const Account& a, qint32 id, double from) const {
    QSet<qint32> handedHere;
    for (const Books::SaleRow& sale : books_.sales)
        if (sale.session == id && !sale.income.isNull()) handedHere.insert(sale.income.toInt());
    double sold = 0;
    for (auto it = books_.income.cbegin(); it != books_.income.cend(); ++it) {
        const Account of = it->type == 2 ? cardAccount(it->card) : it->type == 4 ? memberAccount(it->login) : Account();
        if (of == a && !of.isEmpty() && it->date > from && !handedHere.contains(it.key())) sold += it->time;
    }
    return sold;
}

void MoneyModel::attach(Record& r, qint32 id) {
    const Books::SessionRow& row = books_.sessions[id];
    r.session = r.sticky = id;
    r.sessionType = row.type;
    r.startTime = row.start;
    r.card = row.card;
    r.login = row.login;
    r.password.clear();
    tookSession(r);
}

void MoneyModel::tookSession(Record& r) {
    ++r.taken;
    if (!r.mac.isEmpty()) adapters_.insert(r.session, r.mac);
    else adapters_.remove(r.session);
    r.heldUp.clear();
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

// A later session row names the same computer (letter case aside, as the
// database compares it: ASCII letters only); a row without a name (none
// stored) names no computer.
bool MoneyModel::leftForALaterSession(qint32 session) const {
    const QString computer = books_.sessions.value(session).computer;
    if (computer.isEmpty()) return false;
    for (auto it = books_.sessions.cbegin(); it != books_.sessions.cend(); ++it)
        if (it.key() > session && sameAsciiText(it->computer, computer)) return true;
    return false;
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

// The recharge dialog's sale to the account of the record's session kind,
// handed to the session that holds the account, if any; or to the
// workstation's self-service balance.
void MoneyModel::sell(int connection, const Sale& sold) {
    Record& p = records_.at(connection);
    if (p.sessionType == 5) {
        // A session its workstation reported over after it ran is closed
        // first, as the tick would close it.
        if (p.connected && holds(p) && p.state < 5 && p.ran) endByWorkstation(p);
        // A self-service balance lives on its workstation: the sale is its
        // income row alone, whether or not it reaches a session.
        Books::IncomeRow income;
        income.type = 5;
        income.income = QVariant(static_cast<double>(sold.price()));
        income.paid = true;
        income.time = sold.time;
        income.label = kSettled;
        income.date = now();
        books_.income.insert(nextIncome_++, income);
        return;
    }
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
    income.income = QVariant(static_cast<double>(sold.price()));
    income.paid = true;
    income.time = sold.time;
    income.label = kSettled;
    income.date = now();
    income.unlimited = books_.unlimited.contains(a);
    books_.income.insert(id, income);
    double& credit = books_.credits[a];
    credit = std::max(0.0, credit) + sold.time;
    if (!h || !h->live) return;
    // A session whose row names no computer is handed nothing: no resume
    // could find it; the sale stays in the account.
    if (books_.sessions.value(h->session).computer.isEmpty()) return;
    // Handed to the session, on its link, against its count as it stands,
    // pending until a count shows it taken in; the workstation may be told
    // again of an empty account, and it has something to count.
    Live& k = *h->live;
    const qint64 row = nextSaleRow_++;
    const LiveSale handed{row, id, sold.time, k.link, false, false, k.at, k.usedTotal, k.stillTotal - k.uncounted};
    books_.sales.insert(row, Books::SaleRow{h->session, QVariant(id), sold.time, k.link, false, QVariant(handed.anchorAt),
                                            handed.anchorUsed, handed.anchorStill});
    k.sales << handed;
    h->toldEmpty = false;
    settleStill(*h, false);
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
// workstation holds the account (one whose credit is used up not counted),
// while the sale was handed to a session that has not ended (once its
// workstation left, deleted when the operator confirms it), and for a
// timed sale when the account holds less than the time sold (beyond the
// tolerance; a credit that short of it becomes 0). An unlimited sale clears
// unlimited play and keeps the credit.
void MoneyModel::deleteLastSale(int connection, bool confirmed) {
    const qint32 id = lastSale(connection);
    if (id == 0) return;
    const Record& p = records_.at(connection);
    const Account a = accountOf(p);
    if (holder(p.sessionType, p.card, p.login, nullptr, false)) return;
    // Handed to a session that has not ended and that its computer has not
    // left for a later session: refused while its workstation is connected
    // (a record holds the session, or the row's computer is connected
    // again), and once it has left unless the operator confirms.
    for (const Books::SaleRow& sale : std::as_const(books_.sales)) {
        if (sale.income != QVariant(id) || ended(sale.session) != None || leftForALaterSession(sale.session)) continue;
        const QString computer = books_.sessions.value(sale.session).computer;
        bool connected = false;
        for (const Record& r : records_)
            connected = connected || (r.connected && (r.session == sale.session ||
                                                      (!computer.isEmpty() && sameText(r.computer, computer))));
        if (connected || !confirmed) return;
    }
    const Books::IncomeRow sale = books_.income.value(id);
    double& credit = books_.credits[a];
    if (sale.unlimited) {
        books_.unlimited.remove(a);
    } else {
        if (credit < sale.time - kNoise) return;
        credit = std::max(0.0, credit - sale.time);
    }
    books_.income.remove(id);
    // Pending, it may be in the workstation's count: it stays, a sale of
    // nothing, so that what the workstation plays of it is read against the
    // count and booked; one a count showed taken in goes.
    for (auto it = books_.sales.begin(); it != books_.sales.end();) {
        if (it->income != QVariant(id)) {
            ++it;
        } else if (it->takenIn) {
            it = books_.sales.erase(it);
        } else {
            it->income = QVariant();
            ++it;
        }
    }
    for (Record& r : records_)
        if (r.live)
            for (LiveSale& s : r.live->sales)
                if (s.income == id) s.income = 0;
}

// The rig's damage of a stored row (damage.h): the newest count of a
// session of the connection's computer as the model knows it (after a kill
// too), into the books; what the server holds in memory is not touched.
DamageTarget MoneyModel::damageTarget(int connection) const {
    return fuzzlink::damageTarget(books_, records_.at(connection).computer);
}

void MoneyModel::damage(Damage d, const DamageTarget& at) { fuzzlink::damage(d, at, now(), books_); }

QStringList MoneyModel::differences(const Books& actual) const {
    QStringList out;
    const auto differ = [&](const QString& what, const QString& expected, const QString& found) {
        out << QStringLiteral("%1: predicted %2, found %3").arg(what, expected, found);
    };
    for (auto it = books_.credits.cbegin(); it != books_.credits.cend(); ++it) {
        const auto found = actual.credits.constFind(it.key());
        if (found == actual.credits.cend()) differ(it.key(), number(it.value()), QStringLiteral("no account"));
        else if (!near(*found, it.value(), kDayRounding)) differ(QStringLiteral("the credit of ") + it.key(), number(it.value()), number(*found));
        if (books_.unlimited.contains(it.key()) != actual.unlimited.contains(it.key()))
            differ(QStringLiteral("the unlimited play of ") + it.key(), books_.unlimited.contains(it.key()) ? QStringLiteral("on") : QStringLiteral("off"),
                   actual.unlimited.contains(it.key()) ? QStringLiteral("on") : QStringLiteral("off"));
        if (!near(books_.expiry.value(it.key()), actual.expiry.value(it.key()), kDayRounding))
            differ(QStringLiteral("the expiry of ") + it.key(), number(books_.expiry.value(it.key())), number(actual.expiry.value(it.key())));
    }
    // Rows keyed alike (the counts by session, the handed sales by row):
    // each present in both or neither, and the same.
    const auto rows = [&](const QString& name, const auto& predicted, const auto& found) {
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            if (!predicted.contains(it.key())) differ(name.arg(it.key()), QStringLiteral("none"), describe(*it));
        for (auto it = predicted.cbegin(); it != predicted.cend(); ++it) {
            const auto there = found.constFind(it.key());
            if (there == found.cend()) differ(name.arg(it.key()), describe(*it), QStringLiteral("none"));
            else if (!same(*it, *there)) differ(name.arg(it.key()), describe(*it), describe(*there));
        }
    };
    rows(QStringLiteral("the count of session %1"), books_.counts, actual.counts);
    rows(QStringLiteral("handed sale %1"), books_.sales, actual.sales);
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
        if (e.unlimited != a.unlimited) differ(what + QStringLiteral(" unlimited play"), e.unlimited ? QStringLiteral("a sale of it") : QStringLiteral("none"),
                                               a.unlimited ? QStringLiteral("a sale of it") : QStringLiteral("none"));
    }
    return out;
}

}  // namespace fuzzlink
