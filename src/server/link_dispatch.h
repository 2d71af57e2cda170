#pragma once
// The receive side of the link: cuts a workstation's receive buffer into
// messages and handles each one by its tag.

class clsWorkstation;

namespace modFunctions {
// Handles every complete message in the record's CnxIncomingBuffer. On a
// failure the workstation is disabled and error 4646 is raised; the messages
// after the failing one stay in the buffer for the next arrival.
void subWorkstationProcessData(clsWorkstation& workstation);
}
