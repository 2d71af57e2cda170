#pragma once
// The bytes of the link's messages, as the tests build the ones they send
// and the ones they expect.

#include "server/protocol.h"

#include <QByteArray>
#include <QString>

// "%$&####PayloadToken#" and "%$&######MessageEnd#".
inline const QByteArray T = protocol::kSeparator;
inline const QByteArray E = protocol::kEndTag;

// A message of `tag` with its payload.
inline QByteArray msg(const char* tag, const QByteArray& payload = {}) { return QByteArray(tag) + payload + E; }

// A session resume with its payload, and the resume of a running session
// `id` of `kind` as a workstation sends it.
inline QByteArray resume(const QString& payload) {
    return QByteArray(protocol::in::SessionResume) + payload.toLatin1() + E;
}
inline QByteArray running(qint32 id, const QString& kind) {
    return resume(QStringLiteral("6#1#%1#%2#").arg(id).arg(kind));
}
