#pragma once
// Qt's arrow keys on a set of options choose the next one as their press is
// handled, and the focus follows to it, where the key is released. A window
// whose choice of an option sends the focus elsewhere (a list, a password
// box) leaves it where the arrows put it: sent away, the focus went there
// and back at once, and a reader was told both. Told by the key itself, not
// by where the focus is: a reader's Toggle leaves it on another option too,
// and goes where a click goes.

#include <QObject>
#include <utility>

class QAbstractButton;

namespace optionarrows {

class Watch final : public QObject {
public:
    explicit Watch(QObject* parent) : QObject(parent) {}
    // Watches the keys on the option.
    void watch(QAbstractButton* option);
    // Whether an arrow key on an option chose the option being chosen now;
    // asked once a choice (a press that went elsewhere, the window left
    // while the key was held, is not taken for the next click's).
    bool chosenByArrows() { return std::exchange(choosing_, false); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool choosing_ = false;  // from an arrow key's press on an option to its release
};

}  // namespace optionarrows
