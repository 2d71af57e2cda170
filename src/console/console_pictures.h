#pragma once
// The console's pictures, drawn once and kept: the tile's three picture
// lists (32 x 32, transparent, 1-based) and the pictures of the tool buttons.
// A number outside a list raises error 35600, as asking an image list for a
// picture it does not hold does.

#include <QPixmap>

namespace consolepictures {
// imlStateIcons: 1 a computer with a dark screen on a network cable, 2 the
// screen lit, 3 the lit screen with a globe.
const QPixmap& state(int index);
// imlSessionTypeIcons: 1 empty, 2 a card, 3 a card with a warning triangle,
// 4 a screen with a green arrow, 5 a screen with a chain link, 6 a person.
const QPixmap& sessionType(int index);
// imlStatusIcons: 1 empty, 2 information, 3 warning, 4 error.
const QPixmap& status(int index);
// imlWksnRecharge: 1 card, 2 member, 3 pre-paid balance; imlWksnDisable:
// 1 card, 2 member (16 x 16, on tool buttons 9 and 10).
const QPixmap& recharge(int index);
const QPixmap& disable(int index);
// The picture-only buttons: tool buttons 6 (the pause choices), 11 and 12
// (history) and 13 (send the chat line); 8 is the group console's button
// that chooses the workstations.
QPixmap toolButton(int index);
}  // namespace consolepictures
