#pragma once
// Records of the card, member and goods lists: public fields, no behaviour.
// A look-up that finds nothing returns an empty record (ID 0, login "").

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
