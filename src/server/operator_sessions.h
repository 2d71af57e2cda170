#pragma once
// Sessions the operator starts from the counter: the workstation is asked to
// open a session on an account; the session itself comes into being only
// when the workstation's own request is authorised.

class clsWorkstation;
class clsCard;
class clsClient;

namespace modFunctions {
// "SessionOpen" with "2", "" and the card number; then the selected card's
// panel is redrawn and message 59 names the workstation. A workstation that
// is not connected is a failure (logged, error 4646 raised): nothing is sent
// and no message 59 claims otherwise. A workstation coming back on a new
// connection while its old one, silent, still holds its place is refused in
// a box that says so (server/carried_commands.h): nothing is sent.
void subWorkstationCrdSessionOpen(clsWorkstation& workstation, const clsCard& card);
// "SessionOpen" with "4", the member's password and login; the member's
// panel, message 59; the same failure without a connection, the same refusal.
void subWorkstationCliSessionOpen(clsWorkstation& workstation, const clsClient& client);
// "SessionOpen" with "5" and three empty fields.
void subWorkstationSelfServicePrePaidSessionOpen(clsWorkstation& workstation);
}  // namespace modFunctions
