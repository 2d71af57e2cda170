#pragma once
// What the catalogue tests share: a fresh database in a temporary
// environment, a stand-in main window holding every control of the card,
// member, pending-card and goods pages under its design name (attached to
// the catalogue as the real window is), rows put into the tables, and
// workstations whose sockets are a loopback pair.

#include "catalogue/catalogue_ui.h"
#include "catalogue/list_grid.h"
#include "core/records.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVariant>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

class clsWorkstation;

class CatalogueWindow : public QWidget {
public:
    CatalogueWindow();
    QString tab = QStringLiteral("k2");
    QPushButton* defaultButton = nullptr;
    int layouts = 0;  // the cards page laid out again
};

// A workstation on a loopback connection, registered as connected and as a
// known workstation place (in the order created).
class Station {
public:
    Station(const QString& name, qint16 state);
    ~Station();
    // What the workstation received since the last call (waits a little).
    QByteArray take(int waitMs = 200);
    void drop();  // the connection goes away, as a close would leave it
    std::shared_ptr<clsWorkstation> record;

private:
    QTcpServer server_;
    QTcpSocket client_;
};

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    catalogue::Controls& ui() { return *catalogue::ui(); }

    struct Card {
        qint32 id;
        double credit = 1.0 / 24;
        bool active = true;
        QVariant expiry = 50000.0;
        bool unlimited = false;
        QString comment = {};
        QString type = {};
    };
    void addCard(const Card& card);
    struct Member {
        QString login;
        double credit = 1.0 / 24;
        bool active = true;
        QVariant expiry = 50000.0;
        bool unlimited = false;
        QString fullName = {};
        QString comment = {};
    };
    void addMember(const Member& member);
    struct Pending {
        qint32 id;
        double credit = 2.0 / 24;
        double price = 40;
        qint32 validity = 30;
        qint32 validityType = 1;
        QString caption = QStringLiteral("2 hours");
        QString type = {};
        QString comment = {};
        bool unlimited = false;
    };
    void addPending(const Pending& pending);
    struct Article {
        QString label;
        float price = 10;
        qint32 stock = 10;
        qint32 stockMode = 1;
        qint32 minAlert = 2;
    };
    qint32 addArticle(const Article& article);

    // One column of the first row of a query (invalid when no row).
    static QVariant value(const QString& sql, const QVariant& arg = {});
    static int count(const QString& table, const QString& where = {});
    // The texts of grid row r.
    static QStringList rowTexts(catalogue::ListGrid* grid, int row);
    // Selects a card or member row as a click on it would.
    void selectCard(int row);
    void selectMember(int row);

    TempEnv env;
    TestDatabase db{env};
    std::unique_ptr<CatalogueWindow> window;
};
