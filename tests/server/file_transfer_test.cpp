// Whole files inside the link.
#include "support/link_fixture.h"

#include "core/settings.h"
#include "server/link_send.h"

#include <QFile>
#include <QHostAddress>

using namespace protocol;
using filetransfer::kPieceSize;
using filetransfer::Outcome;

class FileTransfer : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        w = connectWorkstation();
        socket = record(1)->Cnx;
    }
    QString file(const QByteArray& bytes, const QString& name = QStringLiteral("f.bin")) {
        const QString path = strDataFolderPath() + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString strDataFolderPath() const { return env.dataFolder(); }
    QByteArray receiveAll(qsizetype size) {
        EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return w->received().size() >= size; }));
        return w->received();
    }
    // A second connection whose program takes nothing it is sent (until
    // `peer.setReadBufferSize(0)`); returns the server's side of it.
    QTcpSocket* connectPeerThatDoesNotRead(QTcpSocket& peer) {
        peer.setReadBufferSize(1);
        peer.connectToHost(QHostAddress::LocalHost, server->listeningPort());
        EXPECT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 2; }));
        FakeWorkstation::settle(20);
        return record(2) ? record(2)->Cnx.data() : nullptr;
    }
    std::unique_ptr<FakeWorkstation> w;
    QTcpSocket* socket = nullptr;
};

TEST_F(FileTransfer, BytesTravelUnchangedBetweenHeaderAndEndTag) {
    const QByteArray header = QByteArray(out::FileSend) + "8" + T;
    for (qsizetype size : {qsizetype(0), qsizetype(65536), qsizetype(65537), qsizetype(200000)}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, '\0');
        for (qsizetype i = 0; i < size; ++i) bytes[i] = char(i * 7 % 251);
        w->clearReceived();
        EXPECT_TRUE(modGlobalFunctions::funSendFile(socket, file(bytes), 8, true));
        EXPECT_EQ(receiveAll(header.size() + size + E.size()), header + bytes + E);
    }
}

TEST_F(FileTransfer, FileHoldingTheEndTagIsRefusedAndLogged) {
    const QString path = file("abc" + E + "def");
    EXPECT_EQ(filetransfer::sendFile(socket, path, 0, true), Outcome::Refused);
    FakeWorkstation::settle(30);
    EXPECT_TRUE(w->received().isEmpty());
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modGlobalFunctions.funSendFileError")));
    flushBoxes();
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST_F(FileTransfer, MissingFileIsReportedOnceAndSentOnceItExists) {
    const QString path = strDataFolderPath() + QStringLiteral("/intro.rtf");
    EXPECT_EQ(filetransfer::sendFile(socket, path, 0, true), Outcome::Missing);
    EXPECT_FALSE(modGlobalFunctions::funSendFile(socket, path, 0, true));
    // Another spelling of the path is another path.
    EXPECT_FALSE(modGlobalFunctions::funSendFile(socket, strDataFolderPath() + QStringLiteral("/INTRO.rtf"), 0, true));
    flushBoxes();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({63, 63}));
    EXPECT_EQ(env.logText().count(QStringLiteral("modGlobalFunctions.funSendFileError")), 2);

    file("{\\rtf1}", QStringLiteral("intro.rtf"));
    EXPECT_TRUE(modGlobalFunctions::funSendFile(socket, path, 0, true));  // not refused for the rest of the run
    EXPECT_TRUE(w->waitForReceived("{\\rtf1}" + E));
}

// A file the program says once (missing, unreadable) is said once the log
// took its line: a line lost to a log file that could not be written is
// said at the next request for the file, and then no more. Message 63 is
// shown once.
TEST_F(FileTransfer, AFileSaidOnceIsSaidWhenTheLogTakesTheLine) {
    const QString logPath = strLogFilePath;
    const QString lost = env.root() + QStringLiteral("/no/such/folder/a.log");
    const QString missing = strDataFolderPath() + QStringLiteral("/intro.rtf");
    strLogFilePath = lost;
    EXPECT_EQ(filetransfer::sendFile(socket, missing, 0, true), Outcome::Missing);
    strLogFilePath = logPath;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(filetransfer::sendFile(socket, missing, 0, true), Outcome::Missing);
    EXPECT_EQ(env.logText().count(QStringLiteral("File not found: ") + missing), 1);
    flushBoxes();
    EXPECT_EQ(env.presenter.numbers().count(63), 1);

    // Cut short while it is sent: refused for the run, and said.
    const QString cut = file(QByteArray(3 * kPieceSize, 'c'), QStringLiteral("blocked.rtf"));
    strLogFilePath = lost;
    ASSERT_TRUE(modGlobalFunctions::funSendFile(socket, cut, 1, true));
    ASSERT_TRUE(QFile::resize(cut, 1000));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return colWorkstations.isEmpty(); }));
    strLogFilePath = logPath;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(filetransfer::sendFile(nullptr, cut, 1, true), Outcome::Refused);
    EXPECT_EQ(env.logText().count(QStringLiteral("File cannot be read: ") + cut), 1);
}

// A file that cannot be read after its first piece went out is never ended
// as if whole: the workstation would take the cut file for whole and read
// what follows into it. Its connection is closed; the path is refused for
// the rest of the run, so the workstation, connecting again, gets its push
// without it.
TEST_F(FileTransfer, AFileThatCannotBeReadPartWayClosesTheConnectionAndIsRefusedForTheRun) {
    QByteArray bytes(3 * kPieceSize, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 11 % 251);
    intModifyMsgLogoFiles = 1;
    const QString path = file(bytes, QStringLiteral("blocked.rtf"));
    strMsgPathBlocked = path;
    strMsgPathIntro = file("I", QStringLiteral("intro.rtf"));

    w->clearReceived();
    ASSERT_TRUE(modGlobalFunctions::funSendFile(socket, path, 1, true));
    // The first piece is on its way; the rest of the file is gone.
    ASSERT_TRUE(QFile::resize(path, 1000));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return !w->isConnected() && colWorkstations.isEmpty(); }));
    const QByteArray header = QByteArray(out::FileSend) + "1" + T;
    EXPECT_TRUE(w->received().startsWith(header + bytes.left(1000)));
    EXPECT_FALSE(w->received().contains(E));
    const QString log = env.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("modGlobalFunctions.funSendFileError") ) &&
                log.contains(QStringLiteral("File cannot be read: ") + path));
    EXPECT_TRUE(log.contains(QStringLiteral("Key: 1 (address 127.0.0.1) was sent part of a file that could not be read whole; "
                                            "connection closed")));

    // Whole again, it is still refused: the workstation gets the rest.
    file(bytes, QStringLiteral("blocked.rtf"));
    FakeWorkstation again(server->listeningPort());
    ASSERT_TRUE(again.connectToServer());
    EXPECT_TRUE(again.waitForReceived(QByteArray(out::FileSend) + "0" + T + "I" + E));
    FakeWorkstation::settle(50);
    EXPECT_FALSE(again.received().contains(header));
    EXPECT_TRUE(again.isConnected());
    EXPECT_EQ(env.logText().count(QStringLiteral("File cannot be read: ")), 1);
}

// A file that went away while it waited its turn (the screen picture is
// made anew at each turn of its timer) closes that connection too, but is
// not refused: the next request sends the new one.
TEST_F(FileTransfer, AFileGoneBeforeItsTurnClosesTheConnectionButIsSentOnceBack) {
    const QString path = file("old picture", QStringLiteral("screen_cap.jpg"));
    w->clearReceived();
    // Its turn comes after a file of a megabyte.
    ASSERT_TRUE(modGlobalFunctions::funSendFile(socket, file(QByteArray(1 << 20, 'a')), 5, true));
    ASSERT_TRUE(modGlobalFunctions::funSendFile(socket, path, 6, true));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return !w->isConnected() && colWorkstations.isEmpty(); }));
    EXPECT_FALSE(w->received().contains(QByteArray(out::FileSend) + "6" + T));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("File not found: ") + path));

    file("new picture", QStringLiteral("screen_cap.jpg"));
    auto again = connectWorkstation();
    ASSERT_EQ(colWorkstations.count(), 1);
    for (const auto& e : colWorkstations) EXPECT_TRUE(modGlobalFunctions::funSendFile(e.item->Cnx, path, 6, true));
    EXPECT_TRUE(again->waitForReceived(QByteArray(out::FileSend) + "6" + T + "new picture" + E));
}

TEST_F(FileTransfer, NotConnectedSendsNothingAndLogsNothing) {
    const QString path = file("x");
    w->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
    QTcpSocket unconnected;
    EXPECT_EQ(filetransfer::sendFile(&unconnected, path, 0, true), Outcome::NotConnected);
    EXPECT_FALSE(modGlobalFunctions::funSendData(&unconnected, "x", true));
    EXPECT_FALSE(modGlobalFunctions::funSendData(nullptr, "x", true));
    EXPECT_FALSE(env.logText().contains(QStringLiteral("Error")));
}

TEST_F(FileTransfer, BroadcastReachesEveryConnectedWorkstationAndSkipsTheOthers) {
    auto second = connectWorkstation();
    auto gone = std::make_shared<clsWorkstation>();  // a record whose socket never connected
    gone->Key = QStringLiteral("Key: 99");
    colWorkstations.add(gone->Key, gone);
    modFunctions::subBroadcastData(encode(out::ShutdownWksn, {"8"}));
    const QByteArray message = QByteArray(out::ShutdownWksn) + "8" + E;
    EXPECT_TRUE(w->waitForReceived(message));
    EXPECT_TRUE(second->waitForReceived(message));
    colWorkstations.remove(gone->Key);
}

// A file is read as the connection takes it, not whole: a peer that takes
// nothing holds a piece or two of it, never the file, and what is sent to it
// after the file waits behind the file's last byte.
TEST_F(FileTransfer, AFileLeavesAsTheConnectionTakesItAndWhatFollowsWaitsBehindIt) {
    QByteArray bytes(20 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 13 % 251);
    const QString path = file(bytes);
    QTcpSocket peer;
    QTcpSocket* toPeer = connectPeerThatDoesNotRead(peer);
    ASSERT_TRUE(toPeer);

    EXPECT_TRUE(modGlobalFunctions::funSendFile(toPeer, path, 5, true));
    EXPECT_TRUE(modGlobalFunctions::funSendData(toPeer, encode(out::ServerHeartBeat), false));
    FakeWorkstation::settle(200);
    EXPECT_LT(toPeer->bytesToWrite() + linkoutput::held(toPeer), 1024 * 1024);
    EXPECT_EQ(toPeer->state(), QAbstractSocket::ConnectedState);

    // The server serves the others meanwhile.
    w->clearReceived();
    modGlobalFunctions::funSendData(socket, encode(out::ServerHeartBeat), false);
    EXPECT_TRUE(w->waitForReceived(encode(out::ServerHeartBeat)));

    QByteArray received = peer.readAll();
    peer.setReadBufferSize(0);
    const QByteArray expected = QByteArray(out::FileSend) + "5" + T + bytes + E + encode(out::ServerHeartBeat);
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] {
        received += peer.readAll();
        return received.endsWith(expected);
    }, 20000));
    EXPECT_TRUE(received.endsWith(expected)) << received.size();
}

// A connection whose unsent output passes 1 MiB is closed with a log line:
// a peer that takes nothing cannot make the server hold what it is sent.
// The others stay.
TEST_F(FileTransfer, AConnectionThatLeavesMoreThan1MiBUnsentIsClosed) {
    QTcpSocket peer;
    QTcpSocket* toPeer = connectPeerThatDoesNotRead(peer);
    ASSERT_TRUE(toPeer);
    const QByteArray chat = encode(out::ChatMessage, {QString(100000, u'c')});
    for (int i = 0; i < 60; ++i) {
        modFunctions::subBroadcastData(chat);
        FakeWorkstation::settle(5);
    }
    EXPECT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("Key: 2 (address 127.0.0.1) left more than 1 MiB unsent; connection closed")));
    EXPECT_TRUE(w->isConnected());
    EXPECT_TRUE(w->waitUntil([&] { return w->count(chat) == 60; }));
}
