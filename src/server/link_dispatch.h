#pragma once
// The receive side of the link: cuts a workstation's receive buffer into
// messages and handles each one by its tag.

#include <QtGlobal>

class clsWorkstation;

namespace modFunctions {
// Handles every complete message in the record's CnxIncomingBuffer. On a
// failure the workstation is disabled and error 4646 is raised; the messages
// after the failing one stay in the buffer for the next arrival.
void subWorkstationProcessData(clsWorkstation& workstation);
// Decides the "SessionResume" reports that came before the workstation named
// its computer and have waited their time for the name (refused, as from a
// workstation that has not named itself): a failure is handled as a failed
// message's (logged, the workstation disabled, error 4646 raised).
void subDecideResumesAwaitingName(clsWorkstation& workstation);
}

namespace linkdispatch {
// How many "SessionResume" reports wait for their workstation's name, and
// how long (ms).
inline constexpr int kMostResumesAwaitingName = 4;
inline constexpr qint64 kResumeNameWaitMs = 10000;
}
