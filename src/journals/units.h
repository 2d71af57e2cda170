#pragma once
// Twips (1/1440 inch), the unit the journal grids are laid out in, and
// pixels of the primary screen.

namespace journals::units {
double perPixelX();
double perPixelY();
int toPixelsX(double twips);
int toPixelsY(double twips);
int fromPixelsX(int pixels);
int fromPixelsY(int pixels);
// Centimetres of a printed layout (567 twips to the centimetre).
inline constexpr double kTwipsPerCm = 567.0;
}  // namespace journals::units
