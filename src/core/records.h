#pragma once
// Records of the card, member and goods lists, and the count of a session:
// public fields, no behaviour.
// A look-up that finds nothing returns an empty record (ID 0, login "").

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
// it (server/session_booking.h keeps it; the database keeps it as
// database/session_counts.h): the credit the workstation counts from as
// last taken, when, how long it has been still since (not counting down: at
// 0 out of credit, paused, no session), the link it is on, the sales handed
// to it that no count has shown taken in yet; and what the session used, the
// pending sales taken in and those dropped (their link lost), since the
// count was last stored.
class clsSessionCount {
public:
    struct Sale {
        qint64 Id = 0;       // its row in the database
        qint32 Income = 0;   // the sale's income row (0: one an earlier version kept)
        double Time = 0;
        qint32 Link = 1;     // the link it was handed on
    };
    double Count = 0;
    double CountedAt = 0;
    double Uncounted = 0;          // still time since CountedAt, of stretches that ended
    std::optional<double> StillSince;  // a still stretch going on since then
    qint16 StillState = 0;         // the state that began it
    qint32 Link = 1;
    QList<Sale> Pending;
    double Used = 0;
    QList<qint64> TakenIn;
    QList<qint64> Dropped;
    bool Changed = false;  // taken since it was last stored
    bool ToldEmpty = false;  // told to close, its account being empty
};

