#include "operators_fixture.h"

#include "core/constants.h"
#include "core/password_hash.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/row_writers.h"
#include "server/protocol.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {
// The names ending in _N come from the array lambda below; the rest are added as written.
QStringList controlNames() {
    QStringList names = {
        "cmdIncomeFilter",    "cmdIncomeExport",      "cmdIncomePrint",      "mnuIncomeApply",      "mnuIncomeExport",
        "mnuIncomePrint",     "cmdSessionFilter",     "cmdSessionExport",    "cmdSessionPrint",     "mnuSessionApply",
        "mnuSessionExport",   "mnuSessionPrint",      "mnuWksnCrdHistory",   "mnuWksnCrdHistoryDD", "mnuWksnUnblock",
        "mnuWksnUnblockDD",   "mnuChangePasswdUser",  "mnuWksnUserRelease",  "mnuWksnUserReleaseDD", "mnuWksnKillConnect",
        "mnuWksnKillConnectDD", "mnuLogoff",          "fraWksnConsoleControls"};
    // For example, array("optIncomeFilter", 4) appends optIncomeFilter_0 through
    // optIncomeFilter_3.
    const auto array = [&](const char* name, int count) {
        for (int i = 0; i < count; ++i) names << QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i);
    };
    array("optIncomeFilter", 4);
    array("optSessionFilter", 4);
    array("chkTypeIncome", 6);
    array("chkSessStatType", 5);
    array("mnuCrd", 12);
    array("cmdCrdButtons", 7);
    array("mnuCli", 11);
    array("cmdCliButtons", 7);
    array("cmdWksnButtons", 13);
    array("cmdConsoleButtons", 4);
    names << "mnuCrdDD_5" << "mnuCliDD_5";
    return names;
}
}  // namespace

// The prefix chooses the type: mnu gives a QAction, fra a QFrame, opt a radio button, chk a check
// box, and anything else a push button. Every control is a child of this window, so findChild
// reaches it and it is deleted with the window.
FakeMainWindow::FakeMainWindow() {
    for (const QString& name : controlNames()) {
        QObject* control;
        if (name.startsWith(QLatin1String("mnu")))
            control = new QAction(name, this);
        else if (name.startsWith(QLatin1String("fra")))
            control = new QFrame(this);
        else if (name.startsWith(QLatin1String("opt")))
            control = new QRadioButton(this);
        else if (name.startsWith(QLatin1String("chk")))
            control = new QCheckBox(this);
        else
            control = new QPushButton(this);
        control->setObjectName(name);
    }
}

// A missing name records a non-fatal test failure that names the control, and the null result is
// still returned.
QObject* FakeMainWindow::find(const QString& name) const {
    QObject* o = findChild<QObject*>(name);
    EXPECT_NE(o, nullptr) << name.toStdString();
    return o;
}

// WA_ForceDisabled is set only when the widget itself is disabled. The answer therefore ignores
// the parent window, which is never shown.
bool FakeMainWindow::enabled(const QString& name) const {
    QObject* o = find(name);
    if (auto* a = qobject_cast<QAction*>(o)) return a->isEnabled();
    return !qobject_cast<QWidget*>(o)->testAttribute(Qt::WA_ForceDisabled);
}

// Children of an unshown window are all hidden, so only a hide made through setVisible(false) or
// hide() counts, which is marked by ExplicitShowHide.
bool FakeMainWindow::shown(const QString& name) const {
    QObject* o = find(name);
    if (auto* a = qobject_cast<QAction*>(o)) return a->isVisible();
    auto* w = qobject_cast<QWidget*>(o);
    return !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

void FakeMainWindow::setEnabledOf(const QString& name, bool on) {
    QObject* o = find(name);
    if (auto* a = qobject_cast<QAction*>(o))
        a->setEnabled(on);
    else
        qobject_cast<QWidget*>(o)->setEnabled(on);
}

QString FakeMainWindow::caption(const QString& name) const {
    QObject* o = find(name);
    if (auto* a = qobject_cast<QAction*>(o)) return a->text();
    return qobject_cast<QAbstractButton*>(o)->text();
}

// Port 0 lets the system choose a free port. Each wait gives up after 3 seconds. The server-side
// socket is stored under the key "Key: 1", so anything written to that workstation arrives at
// client_.
WireTap::WireTap() {
    server_.listen(QHostAddress::LocalHost, 0);
    client_.connectToHost(QHostAddress::LocalHost, server_.serverPort());
    client_.waitForConnected(3000);
    server_.waitForNewConnection(3000);
    auto record = std::make_shared<clsWorkstation>();
    record->Key = QStringLiteral("Key: 1");
    record->Cnx = server_.nextPendingConnection();
    colWorkstations.add(record->Key, record);
}

// Clears the whole workstation collection, not only the record added here.
WireTap::~WireTap() { colWorkstations.clear(); }

// Always runs for the full 300 ms and keeps every byte received in that time; the result is empty
// if nothing arrived.
QByteArray WireTap::take() {
    QByteArray got;
    const QDeadlineTimer deadline(300);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        client_.waitForReadyRead(10);
        got += client_.readAll();
    }
    return got;
}

// Checks every 10 ms and acts once, on the first visible modal widget that matches. It then stops
// and schedules its own deletion before running the action, so the action runs inside the dialog's
// modal loop.
void whenModalWidget(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> action) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, matches, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !matches(modal)) return;
        poll->stop();
        poll->deleteLater();
        action(modal);
    });
    poll->start();
}

// Each character is sent as a press and release with key code 0 and the character as text,
// straight to the widget, whatever has focus.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

QByteArray passwordMangr(const QString& login, const QString& password) {
    return protocol::encode(protocol::out::PasswordMangr, {login, password});
}
QByteArray passwordAdmin(const QString& password) { return protocol::encode(protocol::out::PasswordAdmin, {password}); }

// The low iteration count speeds up hashing in these tests; TearDown restores the default. The
// hooks only count calls or collect panels, so tests can check what the code under test asked for.
void OperatorsTest::SetUp() {
    passwordhash::setIterations(1000);
    ASSERT_TRUE(db.open());
    objCurrentUser = clsUser{};
    strDefaultPrinterName = QStringLiteral("Printer");
    window = std::make_unique<FakeMainWindow>();
    setMainWindowForGating(window.get());
    resetOperatorHooks();
    operatorHooks().initViews = [this] { ++initViewsCalls; };
    operatorHooks().initIncome = [this] { ++initIncomeCalls; };
    operatorHooks().setOperatorPanel = [this](const OperatorPanel& p) { panels << p; };
    operatorHooks().shutdownApplication = [this] { ++shutdowns; };
}

void OperatorsTest::TearDown() {
    setMainWindowForGating(nullptr);
    resetOperatorHooks();
    objCurrentUser = clsUser{};
    strDefaultPrinterName.clear();
    passwordhash::setIterations(passwordhash::kDefaultIterations);
}

clsUser OperatorsTest::account(const QString& login, const QString& password) const {
    clsUser u;
    u.login = login;
    u.Passwd = password;
    return u;
}

// allRights applies to all eight access flags at once.
void OperatorsTest::addAccount(const QString& login, const QString& password, const QString& fullName, bool allRights) {
    clsUser u = account(login, password);
    u.FullName = fullName;
    u.AccessJournals = u.AccessUnblock = u.AccessDelRecharge = u.AccessCards = u.AccessCardCreation = u.AccessMassCardCreation =
        u.AccessClients = u.AccessClientCreation = allRights;
    ASSERT_TRUE(modFunctionsDB::funDBAddUser(u));
}

// Ordering by rowid gives the events in the order they were inserted.
QList<qint32> OperatorsTest::eventTypes() const {
    QList<qint32> types;
    const sqlite::QueryResult rows = dbMain.query(QStringLiteral("SELECT Type FROM events ORDER BY rowid"));
    for (int r = 0; r < rows.count(); ++r) types << rows.value(r, 0).toInt();
    return types;
}

QStringList OperatorsTest::eventLabels() const {
    QStringList labels;
    const sqlite::QueryResult rows = dbMain.query(QStringLiteral("SELECT Label FROM events ORDER BY rowid"));
    for (int r = 0; r < rows.count(); ++r) labels << rows.value(r, 0).toString();
    return labels;
}
