#pragma once
// Sending on the workstation link: one workstation, all of them, and whole
// files inside the link.

#include <QByteArray>
#include <QString>

class QTcpSocket;

namespace modGlobalFunctions {
// Hands the bytes of one or more complete messages to the socket in one call
// (or queues them behind the output the socket holds back, see linkoutput).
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

namespace linkoutput {
// A steady clock in milliseconds for the instants below.
qint64 steadyNowMs();
// Holds back what is sent to the socket from now on until the instant, and
// behind whatever the socket holds back already: the later messages keep
// their order. Held bytes leave from the event loop; a peer that lets more
// than kMaxHeldBytes pile up is disconnected.
void holdUntil(QTcpSocket* socket, qint64 notBeforeMs);
inline constexpr qsizetype kMaxHeldBytes = 1 << 20;
// Bytes the socket holds back (tests).
qsizetype held(QTcpSocket* socket);
// Queues the bytes behind the socket's held output; false when it holds
// nothing back (funSendData then writes them).
bool queueBehind(QTcpSocket* socket, const QByteArray& data);
}  // namespace linkoutput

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
