#pragma once
// A message-box presenter for tests: records every box and answers with the
// results queued by the test (or the box's default button when none is queued).

#include "core/messages.h"

#include <QList>
#include <deque>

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
};
