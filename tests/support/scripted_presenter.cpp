/*
 * Stands in for message boxes in tests: it keeps each box shown, can run a test's action while one
 * is "open", and answers from a queue or by the box's default.
 */
#include "support/scripted_presenter.h"

#include <QEventLoop>
#include <QTimer>

using namespace modMessageManager;

// The box is recorded before whileOpen runs. whileOpen starts from a zero-delay timer, so it runs
// inside the nested loop. Queued answers are used first-in, first-out; otherwise defaultButton 2
// picks the second answer, so a YesNo box gives kNo.
qint16 ScriptedPresenter::show(const MessageBoxSpec& box) {
    boxes.append(box);
    if (whileOpen) {
        // As a real box: what runs meanwhile runs in a nested event loop.
        QEventLoop open;
        QTimer::singleShot(0, &open, [&] {
            whileOpen(box);
            open.quit();
        });
        open.exec();
    }
    if (!answers.empty()) {
        const qint16 r = answers.front();
        answers.pop_front();
        return r;
    }
    const bool first = box.defaultButton != 2;
    switch (box.buttons) {
    case Buttons::OK: return kOK;
    case Buttons::OKCancel: return first ? kOK : kCancel;
    case Buttons::YesNo: return first ? kYes : kNo;
    }
    return kOK;
}

QList<qint32> ScriptedPresenter::numbers() const {
    QList<qint32> n;
    for (const auto& b : boxes) n << b.number;
    return n;
}

int ScriptedPresenter::count(qint32 number) const {
    int c = 0;
    for (const auto& b : boxes) c += b.number == number;
    return c;
}
