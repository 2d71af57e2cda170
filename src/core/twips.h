#pragma once
// Window geometry in twips (1/1440 inch), the unit of every layout rule of the
// main window. Each control keeps its exact twips rectangle (a property of
// the widget); the widget's pixel geometry is that rectangle rounded. Layout
// rules read the twips values back, so a rule never sees a rounding of an
// earlier one.

#include <QRect>

class QWidget;

namespace twips {
// Twips per pixel of the primary screen (15 at 96 dots per inch).
double perPixelX();
double perPixelY();
// One pixel in twips, rounded to a whole number of twips.
int pixelX();
int pixelY();

QRect rect(const QWidget* control);  // left, top, width, height in twips
void setRect(QWidget* control, const QRect& twipsRect);
inline void place(QWidget* control, int left, int top, int width, int height) {
    setRect(control, QRect(left, top, width, height));
}

int left(const QWidget* control);
int top(const QWidget* control);
int width(const QWidget* control);
int height(const QWidget* control);
void setLeft(QWidget* control, int value);
void setTop(QWidget* control, int value);
void setWidth(QWidget* control, int value);
void setHeight(QWidget* control, int value);

int toPixelsX(double value);
int toPixelsY(double value);
int fromPixelsX(int pixels);
int fromPixelsY(int pixels);
}  // namespace twips
