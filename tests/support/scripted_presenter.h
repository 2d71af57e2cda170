#pragma once
// A message-box presenter for tests: records every box and answers with the
// results queued by the test (or the box's default button when none is queued).

#include "core/messages.h"

#include <QList>
#include <deque>
#include <functional>

class ScriptedPresenter final : public modMessageManager::Presenter {
public:
    ScriptedPresenter() { modMessageManager::setPresenter(this); }
    ~ScriptedPresenter() override { modMessageManager::setPresenter(nullptr); }

    qint16 show(const modMessageManager::MessageBoxSpec& box) override;

    void answer(qint16 result) { answers.push_back(result); }
    QList<qint32> numbers() const;
    int count(qint32 number) const;
    const modMessageManager::MessageBoxSpec* last() const { return boxes.isEmpty() ? nullptr : &boxes.last(); }

    QList<modMessageManager::MessageBoxSpec> boxes;
    std::deque<qint16> answers;
    // Runs while a box is "open", before it is answered, in a nested event
    // loop as a real box's: what the event loop would do meanwhile (a
    // refresh, a workstation going away).
    std::function<void(const modMessageManager::MessageBoxSpec&)> whileOpen;
};
