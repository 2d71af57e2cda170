#pragma once
// An ordered collection of shared records with unique text keys, compared
// without regard to case; positions are 1-based. Records are shared so that a
// caller holding one sees the live record, not a copy.

#include "core/app_error.h"

#include <QHash>
#include <QString>
#include <algorithm>
#include <memory>
#include <vector>

template <class T>
class KeyedCollection {
public:
    using Ptr = std::shared_ptr<T>;

    int count() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    bool contains(const QString& key) const { return indexOf(key) > 0; }

    struct Entry { QString key; Ptr item; };

    // Room for n items without growing.
    void reserve(int n) {
        items_.reserve(size_t(std::max(n, 0)));
        if (!dirty_) positions_.reserve(n);
    }

    // False when the key is present already (nothing changes).
    bool add(const QString& key, Ptr item) {
        if (dirty_) rebuild();
        // One look-up finds the key or makes its place (0 until filled).
        int& position = positions_[norm(key)];
        if (position != 0) return false;
        items_.push_back({key, std::move(item)});
        position = count();
        return true;
    }
    // Inserts before the 1-based position (appends when beyond the end).
    bool insertBefore(int position, const QString& key, Ptr item) {
        if (contains(key)) return false;
        if (position < 1 || position > count()) return add(key, std::move(item));
        items_.insert(items_.begin() + (position - 1), {key, std::move(item)});
        dirty_ = true;
        return true;
    }
    // Moves the item at one 1-based position to another; those between
    // shift by one, and only their places in the index of keys change.
    void move(int from, int to) {
        checkPosition(from);
        checkPosition(to);
        if (from == to) return;
        const auto at = [this](int position) { return items_.begin() + (position - 1); };
        if (from < to) std::rotate(at(from), at(from) + 1, at(to) + 1);
        else std::rotate(at(to), at(from), at(from) + 1);
        if (dirty_) return;
        for (int i = std::min(from, to); i <= std::max(from, to); ++i) positions_[norm(items_[i - 1].key)] = i;
    }
    bool remove(const QString& key) {
        const int i = indexOf(key);
        if (i == 0) return false;
        removeAt(i);
        return true;
    }
    void removeAt(int position) {
        checkPosition(position);
        // The last item leaves the index of keys as it is but for its key;
        // any other shifts positions, and the index is rebuilt when asked.
        if (!dirty_ && position == count()) positions_.remove(norm(items_.back().key));
        else dirty_ = true;
        items_.erase(items_.begin() + (position - 1));
    }
    void clear() {
        items_.clear();
        positions_.clear();
        dirty_ = false;
    }
    // Empties the collection and hands its entries over, so that the caller
    // can let go of them a few at a time.
    std::vector<Entry> release() {
        std::vector<Entry> entries;
        entries.swap(items_);
        clear();
        return entries;
    }

    // 1-based position of the key, 0 when absent.
    int indexOf(const QString& key) const {
        if (dirty_) rebuild();
        return positions_.value(norm(key), 0);
    }
    int indexOf(const T* item) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].item.get() == item) return static_cast<int>(i) + 1;
        return 0;
    }
    Ptr item(const QString& key) const {
        const int i = indexOf(key);
        return i ? items_[i - 1].item : nullptr;
    }
    const Ptr& at(int position) const { checkPosition(position); return items_[position - 1].item; }
    const QString& keyAt(int position) const { checkPosition(position); return items_[position - 1].key; }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    void checkPosition(int position) const {
        if (position < 1 || position > count()) throw AppError(9, QStringLiteral("Subscript out of range"));
    }
    static QString norm(const QString& key) { return key.toCaseFolded(); }
    void rebuild() const {
        positions_.clear();
        positions_.reserve(qsizetype(items_.size()));
        for (size_t i = 0; i < items_.size(); ++i) positions_.insert(norm(items_[i].key), static_cast<int>(i) + 1);
        dirty_ = false;
    }

    std::vector<Entry> items_;
    mutable QHash<QString, int> positions_;
    mutable bool dirty_ = false;
};
