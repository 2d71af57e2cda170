#include "core/up_down.h"

#include "core/reader_names.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
        layout->addWidget(b);
    }
    setFixedSize(16, 22);
    connect(up_, &QToolButton::clicked, this, [this] {
        stepUp();
        emit upClicked();
    });
    connect(down_, &QToolButton::clicked, this, [this] {
        stepDown();
        emit downClicked();
    });
}

void UpDown::setValue(int value) {
    value = std::clamp(value, min_, max_);
    const bool changed = value != value_;
    value_ = value;
    showInBuddy();
    if (changed) emit valueChanged(value_);
}

void UpDown::setRange(int minimum, int maximum) {
    min_ = minimum;
    max_ = std::max(minimum, maximum);
    setValue(value_);
}

void UpDown::setBuddy(QLabel* buddy) {
    buddy_ = buddy;
    if (buddy_) modGlobalFunctions::subMarkValueLabel(buddy_);  // it shows the count, it names nothing
    showInBuddy();
}

void UpDown::stepUp() {
    if (value_ < max_) setValue(std::min(max_, value_ + step_));
}

void UpDown::stepDown() {
    if (value_ > min_) setValue(std::max(min_, value_ - step_));
}

void UpDown::showInBuddy() {
    if (buddy_) buddy_->setText(QString::number(value_));
}
