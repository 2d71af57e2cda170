#include "server/link_send.h"

#include "core/app_error.h"
#include "core/workstation.h"
#include "server/protocol.h"
#include "server/traffic_boxes.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <deque>

namespace linkoutput {
namespace {
struct Piece {
    qint64 notBefore;
    QByteArray bytes;
};
struct Hold {
    std::deque<Piece> pieces;
    qint64 notBefore = 0;  // of the next piece queued
    qsizetype bytes = 0;
    QTimer* timer = nullptr;
};
QHash<QTcpSocket*, Hold> holds;

void arm(Hold& hold) {
    const qint64 next = hold.pieces.empty() ? hold.notBefore : hold.pieces.front().notBefore;
    hold.timer->start(static_cast<int>(std::clamp<qint64>(next - steadyNowMs(), 0, 60000)));
}

// Writes what is due, in order; the hold ends once nothing waits and its
// instant has passed.
void release(QTcpSocket* socket) {
    auto it = holds.find(socket);
    if (it == holds.end()) return;
    Hold& hold = it.value();
    const qint64 now = steadyNowMs();
    while (!hold.pieces.empty() && hold.pieces.front().notBefore <= now) {
        Piece piece = std::move(hold.pieces.front());
        hold.pieces.pop_front();
        hold.bytes -= piece.bytes.size();
        if (socket->state() == QAbstractSocket::ConnectedState) socket->write(piece.bytes);
    }
    if (hold.pieces.empty() && hold.notBefore <= now) {
        hold.timer->deleteLater();
        holds.erase(it);
        return;
    }
    arm(hold);
}
}  // namespace

qint64 steadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void holdUntil(QTcpSocket* socket, qint64 notBeforeMs) {
    if (!socket || notBeforeMs <= steadyNowMs()) return;
    auto it = holds.find(socket);
    if (it == holds.end()) {
        it = holds.insert(socket, Hold{});
        it->timer = new QTimer(socket);
        it->timer->setSingleShot(true);
        QObject::connect(it->timer, &QTimer::timeout, socket, [socket] { release(socket); });
        QObject::connect(socket, &QObject::destroyed, [socket] { holds.remove(socket); });
    }
    it->notBefore = std::max(it->notBefore, notBeforeMs);
    arm(*it);
}

qsizetype held(QTcpSocket* socket) { return holds.value(socket).bytes; }

bool queueBehind(QTcpSocket* socket, const QByteArray& data) {
    auto it = holds.find(socket);
    if (it == holds.end()) return false;
    it->pieces.push_back({it->notBefore, data});
    it->bytes += data.size();
    if (it->bytes > kMaxHeldBytes) {
        // Answers the peer keeps asking for faster than they may leave.
        holds.erase(it);
        socket->abort();
    }
    return true;
}

}  // namespace linkoutput

namespace modGlobalFunctions {

bool funSendData(QTcpSocket* socket, const QByteArray& data, bool logFlag) {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return false;
    if (linkoutput::queueBehind(socket, data)) return true;
    if (!logFlag) return socket->write(data) == data.size();
    return guardRaise(QStringLiteral("modGlobalFunctions.funSendDataError - Data: ") +
                          QString::fromLatin1(data.left(protocol::kTagLength)),
                      [&] {
                          if (socket->write(data) != data.size())
                              throw AppError(10053, QStringLiteral("Send failed: ") + socket->errorString());
                          return true;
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
QSet<QString>& reportedMissing() {
    static QSet<QString> paths;
    return paths;
}

const QString kProcText = QStringLiteral("modGlobalFunctions.funSendFileError");

void logOnly(const QString& description) {
    guardLog(kProcText, [&] { throw AppError(kRaisedErrorNumber, description); });
}
}  // namespace

Outcome sendFile(QTcpSocket* socket, const QString& path, qint32 fileKind, bool showError) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        // Reported once per path; a missing optional file is no failure of
        // the connection that asked for it.
        if (!reportedMissing().contains(path)) {
            reportedMissing().insert(path);
            logOnly(QStringLiteral("File not found: ") + path);
            if (showError) trafficboxes::post(63, path);
        }
        return Outcome::Missing;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logOnly(QStringLiteral("File cannot be read: ") + path);
        return Outcome::Refused;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // The workstation ends a file at the first end tag: such a file would
    // cut the stream and turn the rest of the file into messages.
    if (bytes.contains(protocol::kEndTag)) {
        logOnly(QStringLiteral("File holds the message end tag and is not sent: ") + path);
        return Outcome::Refused;
    }

    Outcome outcome = Outcome::Failed;
    const bool ok = guardLog(kProcText, [&] {
        using modGlobalFunctions::funSendData;
        QByteArray header(protocol::out::FileSend);
        header += QByteArray::number(fileKind);
        header += protocol::kSeparator;
        bool last = funSendData(socket, header, true);
        for (qint64 pos = 0; pos < bytes.size(); pos += kPieceSize)
            last = funSendData(socket, bytes.mid(pos, kPieceSize), true);
        last = funSendData(socket, QByteArray(protocol::kEndTag), true);
        outcome = last ? Outcome::Sent : Outcome::NotConnected;
        return true;
    });
    if (!ok) return Outcome::Failed;
    if (outcome == Outcome::Sent) reportedMissing().remove(path);
    return outcome;
}

void resetReports() { reportedMissing().clear(); }
}  // namespace filetransfer
