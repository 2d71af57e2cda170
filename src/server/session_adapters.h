#pragma once
// The adapter address each session's workstation reported as it opened or
// last resumed it, for as long as this run of the program lasts: a resume
// from another adapter, or from none, is not that workstation's, whatever
// computer name it gives. The latest kMostKept sessions are kept (their
// numbers grow with each session); an older one, or one of an earlier run,
// has none known.

#include <QString>
#include <map>

class SessionAdapters {
public:
    static constexpr int kMostKept = 4096;
    // The session's workstation reported `mac` (nothing is kept for none).
    void note(qint32 session, const QString& mac);
    // The adapter known for the session, or nullptr.
    const QString* of(qint32 session) const;

private:
    std::map<qint32, QString> kept_;
};
