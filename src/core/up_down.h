#pragma once
// An up-down spinner: two arrow buttons that step a whole number between a
// minimum and a maximum. It shows no number itself.
//
// Beside a text box it is the box's pair of arrows: the box takes the
// keyboard, the spinner stays out of the Tab order. With a buddy label,
// which shows its value, the spinner is the control that sets the value,
// and the keyboard sets it as the mouse does: it takes the focus by Tab or
// a click (the label then shows the focus), the Up and Down keys step it,
// and typed digits set it within its range; a screen reader meets it as a
// spin box named as the control (the label before it) with the value.

#include <QElapsedTimer>
#include <algorithm>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    int value() const { return value_; }
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    int singleStep() const { return step_; }
    // Clamps into the range; valueChanged only on a real change. The buddy
    // shows the value whatever the signals do.
    void setValue(int value);
    void setRange(int minimum, int maximum);
    void setMinimum(int minimum) { setRange(minimum, std::max(minimum, max_)); }
    void setMaximum(int maximum) { setRange(std::min(min_, maximum), maximum); }
    void setSingleStep(int step) { step_ = step > 0 ? step : 1; }
    // The label that shows the value; the spinner then takes the keyboard.
    void setBuddy(QLabel* buddy);
    QLabel* buddy() const { return buddy_; }
    // The arrows take Tab (a click still leaves the focus where it is): for a
    // spinner that steps what no key steps otherwise.
    void setArrowsTakeTab(bool take);
    bool arrowsTakeTab() const;

    // What a click on an arrow does: one step up or down, within the range.
    void stepUp();
    void stepDown();

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    void valueChanged(int value);
    void upClicked();
    void downClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showInBuddy();
    void showFocus(bool focused);
    // A digit typed: the digits typed one soon after another make the
    // number, one beyond the maximum starts again at the digit.
    void typeDigit(int digit);
    int value_ = 0, min_ = 0, max_ = 100, step_ = 1;
    QLabel* buddy_ = nullptr;
    QToolButton* up_;
    QToolButton* down_;
    QString typed_;
    QElapsedTimer lastDigit_;
};
