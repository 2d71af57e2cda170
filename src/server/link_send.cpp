#include "server/link_send.h"

#include "core/app_error.h"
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
#include <chrono>
#include <deque>
#include <memory>
#include <optional>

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
    qint64 notBefore = 0;
    QByteArray bytes;             // a message, or the start or end of a file message
    QString path;                 // a file's bytes, read a piece at a time
    std::shared_ptr<QFile> file;  // opened when its turn comes
    qint64 left = 0;              // of its bytes, as long as it was when opened
};
struct Outbox {
    std::deque<Item> items;
    qint64 notBefore = 0;  // of the next item queued
    qsizetype bytes = 0;   // of the messages among the items
    QTimer* timer = nullptr;
};
QHash<QTcpSocket*, Outbox> outboxes;

void release(QTcpSocket* socket);

Outbox& outboxOf(QTcpSocket* socket) {
    auto it = outboxes.find(socket);
    if (it != outboxes.end()) return it.value();
    it = outboxes.insert(socket, Outbox{});
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    it->timer = timer;
    QObject::connect(timer, &QTimer::timeout, socket, [socket] { release(socket); });
    QObject::connect(socket, &QAbstractSocket::bytesWritten, timer, [socket] { release(socket); });
    QObject::connect(socket, &QObject::destroyed, timer, [socket] { outboxes.remove(socket); });
    return it.value();
}

void dropOutbox(QTcpSocket* socket) {
    auto it = outboxes.find(socket);
    if (it == outboxes.end()) return;
    it->timer->deleteLater();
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

// Writes what is due, in order: messages whole, a file as the socket takes
// it. The outbox ends once nothing waits and its instant has passed.
void release(QTcpSocket* socket) {
    auto it = outboxes.find(socket);
    if (it == outboxes.end()) return;
    Outbox& box = it.value();
    const bool connected = socket->state() == QAbstractSocket::ConnectedState;
    const qint64 now = steadyNowMs();
    while (!box.items.empty() && box.items.front().notBefore <= now) {
        Item& front = box.items.front();
        if (!front.path.isEmpty() && connected) {
            if (socket->bytesToWrite() >= kLowWater) return;  // its bytesWritten comes back here
            const std::optional<QByteArray> piece = nextPiece(front);
            if (!piece) {
                abandonFile(socket, front.path);
                return;
            }
            if (!piece->isEmpty()) {
                socket->write(*piece);
                continue;
            }
        }
        box.bytes -= front.bytes.size();
        if (connected && !front.bytes.isEmpty()) socket->write(front.bytes);
        box.items.pop_front();
    }
    if (box.items.empty() && box.notBefore <= now) {
        dropOutbox(socket);
        return;
    }
    const qint64 next = box.items.empty() ? box.notBefore : box.items.front().notBefore;
    box.timer->start(static_cast<int>(std::clamp<qint64>(next - now, 0, 60000)));
}
}  // namespace

qint64 steadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void holdUntil(QTcpSocket* socket, qint64 notBeforeMs) {
    if (!socket || notBeforeMs <= steadyNowMs()) return;
    Outbox& box = outboxOf(socket);
    box.notBefore = std::max(box.notBefore, notBeforeMs);
    release(socket);
}

qsizetype held(QTcpSocket* socket) {
    const auto it = outboxes.constFind(socket);
    return it == outboxes.constEnd() ? 0 : it->bytes;
}

bool send(QTcpSocket* socket, const QByteArray& data) {
    bool sent = true;
    auto it = outboxes.find(socket);
    if (it == outboxes.end()) {
        sent = socket->write(data) == data.size();
    } else {
        it->items.push_back({it->notBefore, data, {}, {}});
        it->bytes += data.size();
    }
    if (socket->bytesToWrite() + held(socket) <= kMaxUnsentBytes) return sent;
    // A peer that takes nothing (or less than it is sent) would make the
    // server hold everything it is sent.
    AboutConnection(socket).write(QStringLiteral("modGlobalFunctions.funSendData: "),
                                  QStringLiteral(" left more than 1 MiB unsent; connection closed"));
    dropOutbox(socket);
    socket->abort();
    return false;
}

void sendFile(QTcpSocket* socket, const QByteArray& header, const QString& path) {
    Outbox& box = outboxOf(socket);
    const QByteArray end(protocol::kEndTag);
    box.items.push_back({box.notBefore, header, {}, {}});
    box.items.push_back({box.notBefore, {}, path, {}});
    box.items.push_back({box.notBefore, end, {}, {}});
    box.bytes += header.size() + end.size();
    release(socket);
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
