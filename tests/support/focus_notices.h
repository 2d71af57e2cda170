#pragma once
// The focus notices the grids give a screen reader, recorded while a
// FocusNotices lives (Qt drops every notice while no client listens): each
// as "row NAME" or "cell NAME", the role and name of the object told. They
// are read as a screen reader reads them: the name of an object is asked
// the first time the object is told and kept for it (by its id), so a
// notice of the same object later says the name kept.

#include <QAccessible>
#include <QList>
#include <QStringList>
#include <utility>

class FocusNotices {
public:
    FocusNotices();
    ~FocusNotices();
    FocusNotices(const FocusNotices&) = delete;
    FocusNotices& operator=(const FocusNotices&) = delete;

    // The notices given since the last take, and none kept.
    QStringList take();
};

// Every notice the program gives a screen reader by itself
// (core/reader_notices.h), as its kind and the object told, recorded while
// a ToldNotices lives.
class ToldNotices {
public:
    using Told = std::pair<QAccessible::Event, QObject*>;
    ToldNotices();
    ~ToldNotices();
    ToldNotices(const ToldNotices&) = delete;
    ToldNotices& operator=(const ToldNotices&) = delete;

    // The notices given since the last take (or since it was made).
    QList<Told> take();
    // Those given since, kept for the next take.
    const QList<Told>& told() const;
};
