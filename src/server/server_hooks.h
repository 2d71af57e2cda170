#pragma once
// What the link needs of the subsystems built above it (tiles, console, main
// window) and of the database. Every hook has a working default: the
// database hooks read and write the open database, the others do nothing or
// answer "no" until the start-up sets the real ones; tests set recorders.

#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class clsWorkstation;

struct PostPaidTariff {
    double time = 0;   // day number
    float price = 0;
};

struct ServerHooks {
    // Workstation console.
    std::function<void()> updateUIWorkstations;              // the half-second redraw of tiles and panels
    std::function<bool(const clsWorkstation&)> isChatShown;  // the operator is looking at its chat now
    std::function<std::shared_ptr<clsWorkstation>()> selectedWorkstation;
    std::function<void(qint16 forced)> showForceConnected;   // check box, menu check mark, focus to tile 1
    std::function<bool()> anyActiveTile;

    // Main window.
    std::function<void()> refreshMinimizeToTray;             // enabled only while no dialog flag is set
    std::function<void()> shutdownApplication;

    // Database.
    std::function<QVector<PostPaidTariff>(qint16 postPaidMode)> postPaidTariffs;
    std::function<bool(qint32 number)> cardNumberTaken;      // a card, a pending card or a member login
    // A member's new password, stored only on his own row as it stands
    // (modFunctionsDB::funDBUpdateClientPassword): false when not stored.
    std::function<bool(const QString& login, double dateCreation, const QString& password)> updateClientPassword;
    std::function<void(qint32 type, qint32 sessionId, qint32 cardId, const QString& clientLogin, qint32 incomeId,
                       const QString& label, qint32 level)>
        addEvent;
    std::function<void(qint32 sessionId, qint32 cardId, const QString& clientLogin, const QString& workstationName,
                       qint32 hWnd, const QString& title, const QString& url)>
        addURL;
};

ServerHooks& serverHooks();
// Back to the defaults (tests).
void resetServerHooks();
