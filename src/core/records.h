#pragma once
// Records of the card, member and goods lists, and the count of a session:
// public fields, no behaviour.
// A look-up that finds nothing returns an empty record (ID 0, login "").

#include <QList>
#include <QString>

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

// The count of a card or member session as its workstation's record holds
// it (server/session_booking.h keeps it; the database keeps it as
// database/session_counts.h): the credit the workstation counts from as
// last taken, when, the sales handed to it that no count has shown taken in
// yet, and what the session used, and the pending sales taken in, since the
// count was last stored.
class clsSessionCount {
public:
    struct Sale {
        qint64 Id = 0;       // its row in the database
        qint32 Income = 0;   // the sale's income row (0: one an earlier version kept)
        double Time = 0;
    };
    double Count = 0;
    double CountedAt = 0;
    QList<Sale> Pending;
    double Used = 0;
    QList<qint64> TakenIn;
    bool Changed = false;  // taken since it was last stored
};
