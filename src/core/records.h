#pragma once
// Records of the card, member and goods lists, and the count of a session:
// public fields, no behaviour.
// A look-up that finds nothing returns an empty record (ID 0, login "").

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class clsCard {
public:
    qint32 ID = 0;           // the six-digit card number
    qint32 Index = 0;        // row position in the card list
    double DateCreation = 0;
    double DateExpiry = 0;
    double TimeCredit = 0;
    bool Active = false;
    QString CardType;
    QString Comment;
    bool UnlimitedPlay = false;
    bool ForceRefresh = false;
};

// A member account; also a workstation's self-service pre-paid balance.
class clsClient {
public:
    QString login;
    QString Password;
    qint32 Index = 0;
    QString FullName;
    double DateCreation = 0;
    double DateExpiry = 0;
    double TimeCredit = 0;
    bool Active = false;
    qint16 ClientType = 0;
    QString Comment;
    bool UnlimitedPlay = false;
    bool ForceRefresh = false;
};

class clsService {
public:
    qint32 ID = 0;
    qint32 Index = 0;
    QString Label;
    float Price = 0;
    qint32 Stock = 0;
    qint32 StockMode = 0;
    qint32 StockMinAlert = 0;
};

// Time credits are day numbers; two credits closer than this (a tenth of a
// millisecond) are the same, in every comparison of the books (a reading, a
// deletion's refusal, an empty account).
inline constexpr double kCreditTolerance = 1e-9;
// The most an account, a count or a sale can hold: the last day number of
// the calendar (year 9999), beyond which no workstation reports a credit.
inline constexpr double kMostCredit = 2958465.0;

// The count of a card or member session as its workstation's record holds
// it (server/session_count.h keeps it; the database keeps it as
// database/session_counts.h): the credit the workstation counts from as
// last taken, when, the time it could not count down since (at 0, paused, no
// session: still time), the link it is on, the sales handed to it that no
// count has shown taken in yet; and what the session used, the pending sales
// taken in and those dropped (their link lost), since the count was last
// stored.
class clsSessionCount {
public:
    struct Sale {
        qint64 Id = 0;       // its row in the database
        // The sale's income row as its row was stored (0: none). Only the
        // stored row is asked which sale it is (a deletion finds it there and
        // makes it name none); what a record holds of it decides nothing.
        qint32 Income = 0;
        double Time = 0;
        qint32 Link = 1;     // the link it was handed on
        // The count that was current when it was handed: its moment, and the
        // session's use read and still time up to it.
        double AnchorAt = 0;
        double AnchorUsed = 0;
        double AnchorStill = 0;
    };
    double Count = 0;
    double CountedAt = 0;
    double Uncounted = 0;              // still time since CountedAt, of stretches that ended
    double StillTotal = 0;             // still time of every stretch that ended, since the session began
    std::optional<double> StillSince;  // a still stretch going on since then
    double StillSeenAt = 0;            // when the tables last said it still goes on
    qint16 StillState = 0;             // the state that began it
    bool StillByReport = false;        // begun by a state report on this connection
    bool StateReported = false;        // the workstation reported a state for the session (not only its request's)
    qint32 Link = 1;
    QList<Sale> Pending;
    double UsedTotal = 0;              // use read since the session began
    // What readings may take, since the record took the session: the time
    // since then (a clock up to 1 % ahead, and a report's timing), each
    // stretch between two counts at the fastest rate in force at any moment
    // of it, less CapUsed, the use read since then. CapTime is that time up
    // to CountedAt, at those rates.
    double CapTime = 0;
    double CapUsed = 0;
    double TakenAt = 0;                // when the record took the session
    double Used = 0;
    QList<qint64> TakenIn;
    QList<qint64> Dropped;
    bool Changed = false;    // taken since it was last stored
    bool ToldEmpty = false;  // told to close, its account being empty
    // The workstation whose regular's standing the session's use earns
    // (its names, adapter and address: server/regular_workstations.h), the
    // use booked when it began to earn for it, and the use booked when that
    // was last looked at: what was booked under other names, or before a
    // resume on another connection, earns it nothing.
    QByteArray EarningFor;
    double EarningFrom = 0;
    double EarningSeen = 0;
};

