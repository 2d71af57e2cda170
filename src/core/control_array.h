#pragma once
// A control array: controls of one kind under whole-number indexes, as the
// window's design numbers them. Asking for an index the design lacks raises
// error 340, so a missing element fails loudly instead of being skipped.

#include "core/app_error.h"

#include <QList>
#include <QMap>

template <class T>
class ControlArray {
public:
    void add(int index, T* control) { items_.insert(index, control); }
    T* operator[](int index) const {
        const auto it = items_.constFind(index);
        if (it == items_.constEnd())
            throw AppError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
        return *it;
    }
    bool contains(int index) const { return items_.contains(index); }
    QList<int> indexes() const { return items_.keys(); }
    int upperBound() const { return items_.isEmpty() ? -1 : items_.lastKey(); }
    int size() const { return static_cast<int>(items_.size()); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    QMap<int, T*> items_;
};
