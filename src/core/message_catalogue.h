#pragma once
// The rows of the numbered message boxes and their composition.

#include "core/messages.h"

namespace modMessageManager {
// The box of a number with its text, buttons, icon, default button and flags;
// the title is the program title, or it, " - " and the caller's title. A
// number without a row gives an empty OK box without icon. Throws when a text
// it needs is missing.
MessageBoxSpec composeMessage(qint32 number, const QVariant& text, const QString& title, const QString& fourth);
}  // namespace modMessageManager
