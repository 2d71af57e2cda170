#pragma once
// A disk with no room left. A write that fails for lack of space (the
// database, the settings files, the log file) is noted where it failed
// (platform::noteNoSpace); the start-up hands the notes to report(). The
// operator then sees one box naming the folder whose disk is full, not a
// box per failing write or step, until the disk has room again; an action
// of his own that a full disk makes fail shows that box again, and no
// failure box of its own (the guard's Show mode, core/app_error.h).

#include <QString>

namespace diskfull {
// Free bytes from which a disk noted full counts as having room again.
inline constexpr qint64 kRoomBytes = 1024 * 1024;

// A write into `path` failed for lack of room. The first note shows the box
// from the event loop (never inside the caller's work); later ones add
// nothing while the disk has not had room again.
void report(const QString& path);
// An operator's action failed while a full disk was noted for it (the
// count of platform::noSpaceCount() moved): its box is shown now, in place
// of the action's own failure box, even when it was shown for an earlier
// note, and the box a note left waiting is not shown again. False when no
// full disk is noted (no one hands the notes here: a tool, a test).
bool tellOperator();
// Looks whether the disk noted full has room again; the next note then shows
// the box anew. Runs by itself every few seconds while a disk is noted.
void checkRoom();
// A full disk is noted and has not had room since.
bool noted();
// Forgets the note (tests).
void reset();

// Whether a piece of work failed for lack of room: a write of its own (the
// database's, a file's) was refused so since the watch began. The log's
// refused lines are not the work's: a log whose own disk is full refuses
// the lines of every failure, of whatever kind, and the guards write them
// on the way up before the work's caller asks.
class WorkWatch {
public:
    WorkWatch();
    bool ranOutOfRoom() const;

private:
    quint64 all_, log_;
};
}  // namespace diskfull
