#pragma once
// Sending on the workstation link: one workstation, all of them, and whole
// files inside the link.

#include <QByteArray>
#include <QString>

class QTcpSocket;

namespace modGlobalFunctions {
// Hands the bytes of one or more complete messages to the socket in one call.
// False, silently, when the socket is not connected. A failing send is logged
// and raised as error 4646 with the log flag, returns false without it.
bool funSendData(QTcpSocket* socket, const QByteArray& data, bool logFlag);
// Sends one file message: header, the file's bytes in pieces of 65536, end tag.
bool funSendFile(QTcpSocket* socket, const QString& path, qint32 fileKind, bool showError);
}  // namespace modGlobalFunctions

namespace modFunctions {
// The same bytes to every connected workstation, skipping any that fails.
void subBroadcastData(const QByteArray& data);
}

namespace filetransfer {
inline constexpr qint64 kPieceSize = 65536;

enum class Outcome {
    Sent,
    NotConnected,  // every send returned false; nothing is remembered
    Missing,       // reported once per path (message 63), until it is sent again
    Refused,       // unreadable, or its bytes hold the end tag: logged, nothing sent
    Failed,        // a send failed after logging
};
Outcome sendFile(QTcpSocket* socket, const QString& path, qint32 fileKind, bool showError);
// Forgets which missing paths were reported (tests).
void resetReports();
}  // namespace filetransfer
