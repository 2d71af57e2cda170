#pragma once
// The text editor that the options dialog starts on a session batch file.
// The file's own opener is never used (for a batch file it may be a program
// that runs it): a graphical text editor of this computer is started with the
// path as its one argument, never through a shell.

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// The editor's program: the one RORIZARUR_TEXT_EDITOR names (found in PATH
// when it is no path), else the first of a fixed list of graphical text
// editors found in PATH; "" when there is none.
QString textEditorProgram();
// Starts the editor on the file, without waiting; an empty path starts the
// editor alone. False when no editor was found or it could not be started.
bool startTextEditor(const QString& path);

// Starts a program with its arguments, detached (tests record the call).
using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
// nullptr restores QProcess::startDetached.
void setProgramStarter(ProgramStarter starter);

}  // namespace platform
