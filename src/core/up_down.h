#pragma once
// An up-down spinner: two arrow buttons that step a whole number between a
// minimum and a maximum. It shows no number itself; a buddy label, when it
// has one, shows the value. It stays out of the Tab order.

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
    void setBuddy(QLabel* buddy);
    QLabel* buddy() const { return buddy_; }

    // What a click on an arrow does: one step up or down, within the range.
    void stepUp();
    void stepDown();

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    void valueChanged(int value);
    void upClicked();
    void downClicked();

private:
    void showInBuddy();
    int value_ = 0, min_ = 0, max_ = 100, step_ = 1;
    QLabel* buddy_ = nullptr;
    QToolButton* up_;
    QToolButton* down_;
};
