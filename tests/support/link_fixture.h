#pragma once
// A running link in a temporary environment: the server listens on
// 127.0.0.1 at free ports, the settings hold what a new installation loads,
// a fresh database is open, and every event and client-row write is
// recorded (events go to the recorder, not the database).

#include "core/workstation.h"
#include "server/protocol.h"
#include "server/workstation_server.h"
#include "support/db_fixture.h"
#include "support/fake_workstation.h"
#include "support/temp_env.h"
#include "support/link_messages.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

struct RecordedEvent {
    qint32 type = 0, session = 0, card = 0;
    QString login;
    qint32 income = 0;
    QString label;
    qint32 level = 0;
};

// The settings a new installation loads (only those the link reads).
void applyDefaultSettings();


class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new server listening on 127.0.0.1 at free ports (as SetUp starts it).
    void startServer();

    // Connects a fake workstation and waits until the configuration push
    // arrived; the received bytes are cleared afterwards.
    std::unique_ptr<FakeWorkstation> connectWorkstation();
    // The record of connection n.
    std::shared_ptr<clsWorkstation> record(int n = 1) const;
    // Sends and runs the event loop until the server handled the bytes (a
    // ServerDate request is appended and its answer awaited).
    void sendAndWait(FakeWorkstation& w, const QByteArray& bytes);
    QList<qint32> eventTypes() const;
    // Opens a post-paid session on the workstation (no account needed) and
    // returns its journal row; the answers are cleared afterwards.
    qint32 openPostPaidSession(FakeWorkstation& w);
    // date_end of a journal row; null when not closed.
    QVariant sessionEnd(qint32 id) const;
    // Runs the event loop until the traffic boxes were shown.
    void flushBoxes();
    // A workstation from `address` (127.0.0.x), connected and given its push;
    // null when it could not connect.
    std::unique_ptr<FakeWorkstation> connectFrom(const char* address);
    // `count` connections one after the other, connection i from
    // addressOf(i) sending textOf(i) as a customer's message and closing
    // before the next.
    void connectSendAndClose(int count, const std::function<QString(int)>& addressOf,
                             const std::function<QByteArray(int)>& textOf);

    TempEnv env;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<WorkstationServer> server;
    QList<RecordedEvent> events;
    QList<QString> clientRowWrites;  // login and password of each member password stored
};
