#include "server/link_send.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/logger.h"
#include "core/workstation.h"
#include "server/connection_log.h"
#include "server/protocol.h"
#include "server/traffic_boxes.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace filetransfer {
namespace {
// A log line of the file sender (log only).
void logOnly(const QString& description);
// The file at the path could not be read whole: refused for the rest of the
// run, and logged once.
void unreadable(const QString& path);
}  // namespace
}  // namespace filetransfer

namespace linkoutput {
namespace {
// A streamed file's next piece is read only while the socket holds less than
// this unsent: a file is never read whole, whatever its size or the peer's pace.
constexpr qint64 kLowWater = filetransfer::kPieceSize;

struct Item {
    QByteArray bytes;             // a message, or the header of a file message
    QString path;                 // a file's bytes, read a piece at a time
    QByteArray tail;              // the end tag of a file message
    bool begun = false;           // its first bytes are written: nothing may come between
    std::shared_ptr<QFile> file;  // opened when its turn comes
    qint64 left = 0;              // of its bytes, as long as it was when opened
};
// What waits for the socket: messages behind a file that streams from the
// front, in their order.
struct Outbox {
    std::deque<Item> flow;
    qsizetype bytes = 0;       // of the messages waiting
    QObject* guard = nullptr;  // ends the outbox's connections with it
};
QHash<QTcpSocket*, Outbox> outboxes;

void release(QTcpSocket* socket);

Outbox& outboxOf(QTcpSocket* socket) {
    auto it = outboxes.find(socket);
    if (it != outboxes.end()) return it.value();
    it = outboxes.insert(socket, Outbox{});
    auto* guard = new QObject(socket);
    it->guard = guard;
    QObject::connect(socket, &QAbstractSocket::bytesWritten, guard, [socket] { release(socket); });
    QObject::connect(socket, &QObject::destroyed, guard, [socket] { outboxes.remove(socket); });
    return it.value();
}

void dropOutbox(QTcpSocket* socket) {
    auto it = outboxes.find(socket);
    if (it == outboxes.end()) return;
    it->guard->deleteLater();
    outboxes.erase(it);
}

// The next piece of the file at the front; empty at its end. Nothing when
// the file cannot be read (any more), or ends before the length it had when
// it was opened.
std::optional<QByteArray> nextPiece(Item& item) {
    if (!item.file) {
        item.file = std::make_shared<QFile>(item.path);
        if (!item.file->open(QIODevice::ReadOnly)) return std::nullopt;
        item.left = item.file->size();
    }
    if (item.left == 0) return QByteArray();
    QByteArray piece = item.file->read(std::min(filetransfer::kPieceSize, item.left));
    if (piece.isEmpty()) return std::nullopt;
    item.left -= piece.size();
    return piece;
}

// A line about the connection of a socket: it names the workstation, and
// counts against its share of the log, whichever handler or timer sent.
struct AboutConnection {
    explicit AboutConnection(QTcpSocket* socket) {
        for (const auto& e : colWorkstations)
            if (e.item->Cnx == socket) {
                who = connectionlog::named(*e.item);
                source = connectionlog::sourceOf(*e.item);
                return;
            }
        who = QStringLiteral("a connection");
        source = logbudget::current();
    }
    void write(const QString& procedure, const QString& what) const {
        const logbudget::Scope counted(source);
        modGlobalFunctions::subWriteLog(procedure + who + what);
    }
    QString who;
    logbudget::Source source;
};

// The workstation knows the end of a file only by the end tag: after a file
// cut short it would take the cut file for whole, or read the next messages
// into it. The connection is closed instead, and the path refused: the
// workstation connects again and gets its push without that file. A file
// that went away after it was queued is not refused (the screen picture is
// made anew at each turn of its timer): the next request sends the new one,
// or reports it missing.
void abandonFile(QTcpSocket* socket, const QString& path) {
    const AboutConnection about(socket);
    const logbudget::Scope counted(about.source);
    if (QFileInfo(path).isFile()) filetransfer::unreadable(path);
    else filetransfer::logOnly(QStringLiteral("File not found: ") + path);
    about.write(QStringLiteral("modGlobalFunctions.funSendFile: "),
                                  QStringLiteral(" was sent part of a file that could not be read whole; "
                                                 "connection closed"));
    dropOutbox(socket);
    socket->abort();
}

// Writes a file message as the socket takes it: its header, the file a piece
// at a time, its end tag. False while it waits for the socket to take what
// it holds (its bytesWritten comes back), or when it was abandoned (the
// outbox is gone then).
bool stream(QTcpSocket* socket, Item& item) {
    if (!item.begun) {
        socket->write(item.bytes);
        item.begun = true;
    }
    for (;;) {
        if (socket->bytesToWrite() >= kLowWater) return false;
        const std::optional<QByteArray> piece = nextPiece(item);
        if (!piece) {
            abandonFile(socket, item.path);
            return false;
        }
        if (piece->isEmpty()) break;
        socket->write(*piece);
    }
    socket->write(item.tail);
    return true;
}

// Writes the item at the front of the flow (whole, or a file as the socket
// takes it) and takes it off; false when a file waits for the socket or was
// abandoned.
bool takeFront(QTcpSocket* socket, Outbox& box, bool connected) {
    Item& item = box.flow.front();
    if (!item.path.isEmpty() && connected && !stream(socket, item)) return false;
    if (item.path.isEmpty() && connected && !item.bytes.isEmpty()) socket->write(item.bytes);
    box.bytes -= item.bytes.size() + item.tail.size();
    box.flow.pop_front();
    return true;
}

// Writes the flow in order: messages whole, a file as the socket takes it;
// nothing comes between the bytes of a file message. The outbox ends once
// nothing waits in it.
void release(QTcpSocket* socket) {
    auto it = outboxes.find(socket);
    if (it == outboxes.end()) return;
    Outbox& box = it.value();
    const bool connected = socket->state() == QAbstractSocket::ConnectedState;
    while (!box.flow.empty())
        if (!takeFront(socket, box, connected)) return;
    dropOutbox(socket);
}
}  // namespace

qint64 steadyNowMs() { return appclock::monotonicMs(); }

qsizetype held(QTcpSocket* socket) {
    const auto it = outboxes.constFind(socket);
    return it == outboxes.constEnd() ? 0 : it->bytes;
}

void releaseDue() {
    const QList<QTcpSocket*> sockets = outboxes.keys();
    for (QTcpSocket* socket : sockets) release(socket);
}

bool send(QTcpSocket* socket, const QByteArray& data) {
    bool sent = true;
    auto it = outboxes.find(socket);
    if (it == outboxes.end() || it->flow.empty()) {
        // Nothing it must follow: out at once.
        sent = socket->write(data) == data.size();
    } else {
        Item item;
        item.bytes = data;
        it->flow.push_back(std::move(item));
        it->bytes += data.size();
    }
    if (socket->bytesToWrite() + held(socket) <= kMaxUnsentBytes) return sent;
    // A peer that takes nothing (or less than it is sent) would make the
    // server hold everything it is sent.
    closeFor(socket, QStringLiteral(" left more than 1 MiB unsent; connection closed"));
    return false;
}

void closeFor(QTcpSocket* socket, const QString& why) {
    AboutConnection(socket).write(QStringLiteral("modGlobalFunctions.funSendData: "), why);
    dropOutbox(socket);
    socket->abort();
}

void sendFile(QTcpSocket* socket, const QByteArray& header, const QString& path) {
    Outbox& box = outboxOf(socket);
    const QByteArray end(protocol::kEndTag);
    Item item;
    item.bytes = header;
    item.path = path;
    item.tail = end;
    box.flow.push_back(std::move(item));
    box.bytes += header.size() + end.size();
    release(socket);
}

void whenAllSent(QTcpSocket* socket, std::function<void(bool)> done) {
    // A child of the socket: it goes with it, and a connection destroyed
    // before it sent everything is told as it goes.
    auto* watch = new QObject(socket);
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto tell = [pending](bool whole) {
        if (!*pending) return;
        const auto told = std::exchange(*pending, nullptr);
        told(whole);
    };
    const auto check = [socket, watch, tell] {
        if (socket->state() != QAbstractSocket::ConnectedState) tell(false);
        else if (!outboxes.contains(socket) && socket->bytesToWrite() == 0) tell(true);
        else return;
        watch->deleteLater();
    };
    // Connected after the outbox's own handler, which writes a file's next
    // piece as the socket takes the last.
    QObject::connect(socket, &QAbstractSocket::bytesWritten, watch, check);
    QObject::connect(socket, &QAbstractSocket::stateChanged, watch, check);
    QObject::connect(watch, &QObject::destroyed, [tell] { tell(false); });
    QTimer::singleShot(0, watch, check);
}

}  // namespace linkoutput

namespace modGlobalFunctions {

bool funSendData(QTcpSocket* socket, const QByteArray& data, bool logFlag) {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return false;
    if (!logFlag) return linkoutput::send(socket, data);
    return guardRaise(QStringLiteral("modGlobalFunctions.funSendDataError - Data: ") +
                          QString::fromLatin1(data.left(protocol::kTagLength)),
                      [&] {
                          const bool sent = linkoutput::send(socket, data);
                          if (!sent && socket->state() == QAbstractSocket::ConnectedState)
                              throw AppError(10053, QStringLiteral("Send failed: ") + socket->errorString());
                          return sent;
                      });
}

bool funSendFile(QTcpSocket* socket, const QString& path, qint32 fileKind, bool showError) {
    return filetransfer::sendFile(socket, path, fileKind, showError) == filetransfer::Outcome::Sent;
}

}  // namespace modGlobalFunctions

namespace modFunctions {
void subBroadcastData(const QByteArray& data) {
    guardRaise(QStringLiteral("modFunctions.subBroadcastDataError"), [&] {
        for (const auto& entry : colWorkstations) modGlobalFunctions::funSendData(entry.item->Cnx, data, false);
    });
}
}  // namespace modFunctions

namespace filetransfer {
namespace {
// A path said once, each with whether the log took its line yet: a line the
// log could not take (an unwritable file) is said again at the next turn.
using SaidOnce = QHash<QString, bool>;
// The missing paths reported (message 63), until sent again.
SaidOnce& reportedMissing() {
    static SaidOnce paths;
    return paths;
}
SaidOnce& refusedForTheRun() {
    static SaidOnce paths;
    return paths;
}

const QString kProcText = QStringLiteral("modGlobalFunctions.funSendFileError");

void logOnly(const QString& description) {
    guardLog(kProcText, [&] { throw AppError(kRaisedErrorNumber, description); });
}

// A file of the program's own that it says once (until it is sent, or for
// the run): never held back by the share of the workstation it was for, and
// said only once the log took it.
void sayOnce(SaidOnce& said, const QString& path, const QString& description) {
    if (said.value(path)) return;
    const logbudget::Own own;
    said.insert(path, modGlobalFunctions::logFailure(FailureInfo{kRaisedErrorNumber, description, QString()}, kProcText));
}

// Whether the file holds the end tag, read a piece at a time (a tag may
// straddle two pieces); nullopt when it cannot be read.
std::optional<bool> holdsEndTag(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArrayView tag(protocol::kEndTag);
    QByteArray window;
    while (!file.atEnd()) {
        const QByteArray piece = file.read(kPieceSize);
        if (piece.isEmpty() && file.error() != QFileDevice::NoError) return std::nullopt;
        window = window.right(tag.size() - 1) + piece;
        if (window.contains(tag)) return true;
    }
    return false;
}

void unreadable(const QString& path) { sayOnce(refusedForTheRun(), path, QStringLiteral("File cannot be read: ") + path); }
}  // namespace

Outcome sendFile(QTcpSocket* socket, const QString& path, qint32 fileKind, bool showError) {
    if (refusedForTheRun().contains(path)) {
        unreadable(path);
        return Outcome::Refused;
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        // Reported once per path; a missing optional file is no failure of
        // the connection that asked for it.
        const bool reported = reportedMissing().contains(path);
        sayOnce(reportedMissing(), path, QStringLiteral("File not found: ") + path);
        if (!reported && showError) trafficboxes::post(63, path);
        return Outcome::Missing;
    }
    // The workstation ends a file at the first end tag: such a file would
    // cut the stream and turn the rest of the file into messages.
    const std::optional<bool> endTag = holdsEndTag(path);
    if (!endTag) {
        unreadable(path);
        return Outcome::Refused;
    }
    if (*endTag) {
        logOnly(QStringLiteral("File holds the message end tag and is not sent: ") + path);
        return Outcome::Refused;
    }
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return Outcome::NotConnected;

    // The bytes leave from the event loop as the connection takes them;
    // what is sent to it meanwhile follows the end tag.
    QByteArray header(protocol::out::FileSend);
    header += QByteArray::number(fileKind);
    header += protocol::kSeparator;
    linkoutput::sendFile(socket, header, path);
    reportedMissing().remove(path);
    return Outcome::Sent;
}

void resetReports() {
    reportedMissing().clear();
    refusedForTheRun().clear();
}
}  // namespace filetransfer
