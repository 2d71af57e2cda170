#pragma once
// Admission of a freshly accepted workstation and the configuration push.

#include "server/server_hooks.h"

#include <QByteArray>
#include <QVector>
#include <memory>

class clsWorkstation;

namespace modFunctions {
// Completes the record, adds it to colWorkstations, yields once and pushes
// the configuration. True when the push went through.
bool funWorkstationAdd(const std::shared_ptr<clsWorkstation>& workstation);
// The configuration messages in one send, then the files the settings
// choose, then ActivateWksn when asked. False as soon as a send failed; a
// missing or refused file is skipped (and reported once).
bool funWorkstationInit(clsWorkstation& workstation, bool activate);
}  // namespace modFunctions

namespace configpush {
// The server's version as the workstations compare it (1009300 for 1.9.300).
qint32 serverVersion();
// The 26 or 27 configuration messages as one block of bytes.
QByteArray configurationMessages();
// The post-paid tariffs the workstations offer: every one by ascending time
// in post-paid mode 1, else those with a positive usage order in that order.
QVector<PostPaidTariff> postPaidTariffs(qint16 postPaidMode);
}
