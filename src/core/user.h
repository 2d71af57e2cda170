#pragma once

#include <QString>

// One operator account.
class clsUser {
public:
    QString login;
    QString FullName;
    QString Passwd;
    bool AccessJournals = false;
    bool AccessUnblock = false;
    bool AccessDelRecharge = false;
    bool AccessCards = false;
    bool AccessCardCreation = false;
    bool AccessMassCardCreation = false;
    bool AccessClients = false;
    bool AccessClientCreation = false;
    double DateLastLogin = 0;
};

// The operator logged on; login "" when nobody is.
extern clsUser objCurrentUser;
