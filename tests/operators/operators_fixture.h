#pragma once
// What the operator tests share: a database in a temporary environment, a
// stand-in main window holding the controls the gating and the log-on set
// (by object name, as the real one), recorders on the shell hooks, a loopback
// workstation that records what is broadcast, and a way to act on a modal
// window while it is open.

#include "core/user.h"
#include "operators/operator_hooks.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class QApplication;

// Every control of the main window that the operator code touches; all
// enabled and not hidden at the start.
class FakeMainWindow : public QWidget {
public:
    FakeMainWindow();
    bool enabled(const QString& name) const;
    bool shown(const QString& name) const;
    void setEnabledOf(const QString& name, bool on);
    QString caption(const QString& name) const;
    QObject* find(const QString& name) const;
};

// A workstation connected over loopback, registered in colWorkstations.
class WireTap {
public:
    WireTap();
    ~WireTap();
    // What arrived since the last call (waits a little for it).
    QByteArray take();

private:
    QTcpServer server_;
    QTcpSocket client_;
};

// Runs `action` on the first modal window of type T once it is shown, while
// the code under test waits in its exec().
template <class T>
void whenModal(std::function<void(T&)> action);
void whenModalWidget(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> action);
template <class T>
void whenModal(std::function<void(T&)> action) {
    whenModalWidget([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                    [action](QWidget* w) { action(*qobject_cast<T*>(w)); });
}

// Types the text into the widget key by key, Thai included.
void typeText(QWidget* widget, const QString& text);

// The framed "PasswordMangr" message with these fields.
QByteArray passwordMangr(const QString& login, const QString& password);
QByteArray passwordAdmin(const QString& password);

class OperatorsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds an account with the password and rights (all eight by default).
    void addAccount(const QString& login, const QString& password, const QString& fullName = {}, bool allRights = true);
    clsUser account(const QString& login, const QString& password) const;
    QList<qint32> eventTypes() const;
    QStringList eventLabels() const;

    TempEnv env;
    TestDatabase db{env};
    std::unique_ptr<FakeMainWindow> window;
    int initViewsCalls = 0;
    int initIncomeCalls = 0;
    QList<OperatorPanel> panels;
    int shutdowns = 0;
};
