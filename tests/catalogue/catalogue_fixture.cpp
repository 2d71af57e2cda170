/*
 * Builds the shared ground for the catalogue tests: a main window whose child widgets, menus and
 * actions carry the object names the catalogue code looks up, workstations joined over a loopback
 * socket pair and entered in the global workstation collections, and helpers that insert rows and
 * read back queries and grid cells. SetUp resets the global state, builds and attaches the window,
 * shows and activates it, and only then runs the card, member and goods set-up routines, which act
 * on the attached controls. TearDown detaches before destroying the window, because the attach
 * link holds lambdas that point into it.
 */
#include "catalogue_fixture.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "core/menu_button.h"
#include "core/program_switches.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/twips.h"
#include "core/user.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "dialogs/dialog_openers.h"
#include "operators/operator_hooks.h"
#include "server/catalogue_lists.h"
#include "server/recharge_selection.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>

namespace {
// Creates a child owned by parent through Qt's parent-child tree, so destroying the window frees
// it; the object name is the only handle the catalogue code and the tests use to find it.
template <class T>
T* make(QWidget* parent, const QString& name) {
    auto* w = new T(parent);
    w->setObjectName(name);
    return w;
}
// Builds an indexed control name, for example at("lblCrdSel", 3) gives "lblCrdSel_3".
QString at(const char* name, int i) { return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i); }

template <class T>
void array(QWidget* parent, const char* name, int first, int last) {
    // Both bounds are inclusive, so array<QLabel>(this, "lblCrdSel", 0, 5) creates six labels, _0
    // through _5.
    for (int i = first; i <= last; ++i) make<T>(parent, at(name, i));
}

QMenu* popup(QWidget* parent, const QString& name) {
    auto* m = make<QMenu>(parent, name);
    // Gives the menu's own action the same name as the menu, so a search by that name finds it
    // whether it looks for a QMenu or a QAction.
    m->menuAction()->setObjectName(name);
    return m;
}
QAction* item(QMenu* menu, const QString& name, bool separator = false) {
    // Separators get their name too, so an indexed family of items has an object at every index,
    // including the separator slots.
    QAction* a = separator ? menu->addSeparator() : menu->addAction(name);
    a->setObjectName(name);
    return a;
}

catalogue::ListGrid* grid(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* g = make<catalogue::ListGrid>(parent, name);
    // Positions and sizes are given in twips and handed to twips::place, not in pixels.
    twips::place(g, left, top, width, height);
    return g;
}
}  // namespace

CatalogueWindow::CatalogueWindow() {
    setObjectName(QStringLiteral("frmMain"));
    resize(900, 700);
    make<QTabBar>(this, QStringLiteral("tbsFunctions"));

    // Cards page.
    make<QLineEdit>(this, QStringLiteral("txtCrdFindNum"));
    make<QPushButton>(this, QStringLiteral("cmdCrdFind"));
    // The grid sits 15 twips inside its border on every side: left 0+15, top 360+15, width
    // 2715-30=2685, height 3075-30=3045.
    twips::place(make<QFrame>(this, QStringLiteral("shpCrdListBorder")), 0, 360, 2715, 3075);
    grid(this, QStringLiteral("fxgCards"), 15, 375, 2685, 3045);
    make<QLabel>(this, QStringLiteral("lblCrdListTotal"));
    make<QLabel>(this, QStringLiteral("lbl_18"));
    auto* pending = make<QFrame>(this, QStringLiteral("fraCrdPending"));
    // The frame itself is placed in pixels, and its children below are placed in twips relative to
    // the frame.
    pending->setGeometry(0, 400, 300, 200);
    twips::place(make<QFrame>(pending, QStringLiteral("shpCrdPending")), 0, 660, 2715, 1395);
    make<QLineEdit>(pending, QStringLiteral("txtCrdPending"));
    make<QPushButton>(pending, QStringLiteral("cmdCrdPendingEnable"));
    grid(pending, QStringLiteral("fxgCrdPending"), 15, 675, 2685, 1365);
    array<QLabel>(this, "lblCrdSel", 0, 5);
    make<QLabel>(this, QStringLiteral("imgCrdStateActive"));
    make<QLabel>(this, QStringLiteral("imgCrdStateInactive"));
    make<QComboBox>(this, QStringLiteral("cmbCrdType"));
    make<QLineEdit>(this, QStringLiteral("txtCrdComment"));
    array<QPushButton>(this, "cmdCrdButtons", 0, 6);
    // Continues the cmdCrdButtons family, so index 7 is a MenuButton while indices 0 to 6 are
    // plain push buttons.
    make<MenuButton>(this, at("cmdCrdButtons", 7));
    make<QPushButton>(this, QStringLiteral("cmdCrdDelete"));

    auto* cardMenu = make<QMenu>(this, QStringLiteral("mnuSubFunctions_2"));
    // Items 7 and 8 are separators; the other ten of the twelve are ordinary actions.
    for (int i = 0; i <= 11; ++i) item(cardMenu, at("mnuCrd", i), i == 7 || i == 8);
    QMenu* cardPopup = popup(this, QStringLiteral("mnuCrdDropDown"));
    // The list skips 7 and 8, so no items named mnuCrdDD_7 or mnuCrdDD_8 exist.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 9}) item(cardPopup, at("mnuCrdDD", i));
    QMenu* start = popup(this, QStringLiteral("mnuCrdStartSessionDropdown"));
    item(start, QStringLiteral("mnuCrdStartSessionFirstCilent"));
    // Index 0 of the workstation family is a separator, and workstations 1 to 20 follow it.
    item(start, at("mnuCrdStartSessionWorkstation", 0), true);
    for (int i = 1; i <= 20; ++i) item(start, at("mnuCrdStartSessionWorkstation", i));

    // Members page.
    make<QLineEdit>(this, QStringLiteral("txtCliFind"));
    make<QPushButton>(this, QStringLiteral("cmdCliFind"));
    twips::place(make<QFrame>(this, QStringLiteral("shpCliListBorder")), 0, 360, 2715, 3075);
    grid(this, QStringLiteral("fxgClients"), 15, 375, 2685, 3045);
    make<QLabel>(this, QStringLiteral("lblCliListTotal"));
    make<QLabel>(this, QStringLiteral("lbl_34"));
    make<QLabel>(this, QStringLiteral("lbl_40"));
    array<QLabel>(this, "lblCliSel", 0, 8);
    make<QLabel>(this, QStringLiteral("imgCliEnabled"));
    make<QLabel>(this, QStringLiteral("imgCliDisabled"));
    array<QPushButton>(this, "cmdCliButtons", 0, 6);
    array<MenuButton>(this, "cmdCliButtons", 7, 8);
    // Buttons step 900 twips apart with width 855, leaving a 45-twip gap; button 8 starts at 60 +
    // 8*900 = 7260.
    for (int i = 0; i <= 8; ++i) twips::place(findChild<QPushButton*>(at("cmdCliButtons", i)), 60 + i * 900, 5000, 855, 495);
    // Narrowing must come after the placing loop, which would otherwise reset button 8 to 855
    // twips.
    twips::setWidth(findChild<QPushButton*>(at("cmdCliButtons", 8)), 255);
    auto* memberMenu = make<QMenu>(this, QStringLiteral("mnuSubFunctions_3"));
    for (int i = 0; i <= 10; ++i) item(memberMenu, at("mnuCli", i), i == 8);
    QMenu* memberPopup = popup(this, QStringLiteral("mnuCliDropDown"));
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9}) item(memberPopup, at("mnuCliDD", i));
    QMenu* modify = popup(this, QStringLiteral("mnuCliModifyDropDown"));
    item(modify, QStringLiteral("mnuCliModifyModifyDD"));
    item(modify, QStringLiteral("mnuCliModifyDeleteDD"));

    // Goods page.
    grid(this, QStringLiteral("fxgServices"), 15, 330, 3885, 4530);
    array<QLabel>(this, "lblServSel", 0, 3);
    // The quantity box starts at "0", the text the sale tests expect before anything is typed.
    make<QLineEdit>(this, QStringLiteral("txtServicesControlsQuantity"))->setText(QStringLiteral("0"));
    make<QSpinBox>(this, QStringLiteral("udServicesControlsQuantity"));
    make<QPushButton>(this, QStringLiteral("cmdServicesCollect"));
    auto* goodsMenu = make<QMenu>(this, QStringLiteral("mnuSubFunctions_4"));
    item(goodsMenu, QStringLiteral("mnuServicesCollect"));
}

Station::Station(const QString& name, qint16 state) {
    // Port 0 lets the system pick a free port; the client connects to it and each side waits up to
    // 3 seconds.
    server_.listen(QHostAddress::LocalHost, 0);
    client_.connectToHost(QHostAddress::LocalHost, server_.serverPort());
    client_.waitForConnected(3000);
    server_.waitForNewConnection(3000);
    record = std::make_shared<clsWorkstation>();
    // Keys count on from the collection's current size, so the first station in an empty
    // collection gets "Key: 1".
    record->Key = QStringLiteral("Key: ") + QString::number(colWorkstations.count() + 1);
    // The server-side socket becomes the workstation's connection, so whatever the catalogue sends
    // to it arrives on client_, which take() reads.
    record->Cnx = server_.nextPendingConnection();
    record->WorkstationName = name;
    // The MAC address is derived from the name and keys the known-workstations entry created
    // below.
    record->ComputerMacAddress = QStringLiteral("MAC-") + name;
    record->State = state;
    colWorkstations.add(record->Key, record);
    auto place = std::make_shared<clsMacAddress>();
    place->MacAddress = record->ComputerMacAddress;
    place->WorkstationName = name;
    place->CurrentlyConnected = true;
    colKnownWorkstations.add(place->MacAddress, place);
}

Station::~Station() {
    // Removes the station from both collections it was entered in.
    colWorkstations.remove(record->Key);
    colKnownWorkstations.remove(record->ComputerMacAddress);
}

QByteArray Station::take(int waitMs) {
    QByteArray got;
    // The loop always runs until the deadline, even after data has arrived, so everything sent
    // within waitMs is gathered; processEvents lets queued writes on the server side go out.
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        client_.waitForReadyRead(5);
        got += client_.readAll();
    }
    return got;
}

// Removes only the connected entry; the known-workstations entry stays until the destructor.
void Station::drop() { colWorkstations.remove(record->Key); }

void CatalogueTest::SetUp() {
    ASSERT_TRUE(db.open());
    // Reads the stored settings first, so the assignments that follow override them for the test.
    modFunctions::subGetSystemSettings();
    intEventLevel = 10;
    strMonetarySymbol = QStringLiteral("฿");
    strMonetaryFormat = QStringLiteral("# ### ##0.#0");
    arrCardTypes.clear();
    objCurrentUser = clsUser{};
    objCurrentUser.login = QStringLiteral("op");
    objCurrentUser.AccessCards = objCurrentUser.AccessClients = objCurrentUser.AccessJournals = true;
    objCurrentUser.AccessCardCreation = objCurrentUser.AccessMassCardCreation = objCurrentUser.AccessClientCreation = true;
    colCards.clear();
    colClients.clear();
    colServices.clear();
    colWorkstations.clear();
    colKnownWorkstations.clear();
    lngSelCardIndex = lngSelClientIndex = lngSelServiceIndex = lngSelPendingCardRow = 0;
    blnCrdPendingTextFocus = blnCrdPendingGridFocus = blnCrdPendingCompleting = false;
    intEmptyGridRows = 19;
    // Clears dialog openers that an earlier test may have replaced, both here and again in
    // TearDown.
    dialogs::resetOpeners();

    window = std::make_unique<CatalogueWindow>();
    setMainWindowForGating(window.get());
    catalogue::MainWindowLink link;
    CatalogueWindow* w = window.get();
    // The lambdas capture the raw window pointer, which stays valid only until TearDown detaches
    // and then resets the window.
    link.selectedTab = [w] { return w->tab; };
    link.setDefaultButton = [w](QPushButton* b) { w->defaultButton = b; };
    link.resizeCards = [w] { ++w->layouts; };
    catalogue::attach(window.get(), link);
    window->show();
    QApplication::setActiveWindow(window.get());
    // An ASSERT in SetUp ends the set-up early, and the test body is then skipped.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The init routines run only after attach and activation, because they enable and fill
    // controls of the attached window.
    modFunctions::subInitCards();
    modFunctions::subInitClients();
    modFunctions::subInitServices();
}

void CatalogueTest::TearDown() {
    // Detaching comes before window.reset() so that no link lambda can run against a destroyed
    // window.
    catalogue::detach();
    setMainWindowForGating(nullptr);
    window.reset();
    dialogs::resetOpeners();
    colCards.clear();
    colClients.clear();
    colServices.clear();
    colWorkstations.clear();
    colKnownWorkstations.clear();
    // Leaves fresh empty selected-card and selected-client objects behind instead of records from
    // this test.
    objSelectedCard = std::make_shared<clsCard>();
    objSelectedClient = std::make_shared<clsClient>();
    objCurrentUser = clsUser{};
    arrCardTypes.clear();
}

void CatalogueTest::addCard(const Card& c) {
    // The creation date is fixed at 45000 for every card; the other columns come from the Card
    // fields through bound parameters.
    dbMain.run(QStringLiteral("INSERT INTO cards (ID, time_credit, active, date_expiry, unlimited_play, comment, type, "
                              "date_creation) VALUES (?, ?, ?, ?, ?, ?, ?, 45000)"),
               c.id, c.credit, c.active, c.expiry, c.unlimited, c.comment, c.type);
}

void CatalogueTest::addMember(const Member& m) {
    // Every member gets the password 'pw' and creation date 45000.
    dbMain.run(QStringLiteral("INSERT INTO clients (login, passwd, time_credit, active, date_expiry, unlimited_play, "
                              "full_name, comment, date_creation) VALUES (?, 'pw', ?, ?, ?, ?, ?, ?, 45000)"),
               m.login, m.credit, m.active, m.expiry, m.unlimited, m.fullName, m.comment);
}

void CatalogueTest::addPending(const Pending& p) {
    dbMain.run(QStringLiteral("INSERT INTO cards_pending (ID, time_credit, price, validity, validity_type, caption, type, "
                              "comment, unlimited_play) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               p.id, p.credit, p.price, p.validity, p.validityType, p.caption, p.type, p.comment, p.unlimited);
}

qint32 CatalogueTest::addArticle(const Article& a) {
    dbMain.run(QStringLiteral("INSERT INTO services (Label, Price, Stock, stock_mode, stock_min_alert) VALUES (?, ?, ?, ?, ?)"),
               a.label, a.price, a.stock, a.stockMode, a.minAlert);
    // Returns the ID the database assigned to the new row, which the tests use to find the
    // article's notice and stock.
    return static_cast<qint32>(dbMain.lastInsertId());
}

QVariant CatalogueTest::value(const QString& sql, const QVariant& arg) {
    // An invalid arg means the query has no placeholder, so no parameter is bound.
    return arg.isValid() ? dbMain.scalar(sql, arg) : dbMain.scalar(sql);
}

int CatalogueTest::count(const QString& table, const QString& where) {
    // The filter is appended after a space, for example count("events", "WHERE Type = 30") runs
    // "SELECT COUNT(*) FROM events WHERE Type = 30"; table and where are put into the SQL text as
    // given.
    return dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + (where.isEmpty() ? QString() : u' ' + where)).toInt();
}

QStringList CatalogueTest::rowTexts(catalogue::ListGrid* grid, int row) {
    QStringList texts;
    for (int c = 0; c < grid->cols(); ++c) texts << grid->text(row, c);
    return texts;
}

void CatalogueTest::selectCard(int row) {
    // setRow alone moves the row without notifying anyone; emitting rowColChange runs the
    // selection handlers.
    ui().fxgCards->setRow(row);
    emit ui().fxgCards->rowColChange();
}

void CatalogueTest::selectMember(int row) {
    ui().fxgClients->setRow(row);
    emit ui().fxgClients->rowColChange();
}
