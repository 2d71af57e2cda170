/*
 * Picks the text editor program and starts it on a file. A name from the environment override is
 * taken as given; otherwise the first entry of the fixed list found in PATH is used. The start
 * goes through the replaceable starter, or else through a detached QProcess with the path as the
 * only argument.
 */
#include "platform/text_editor.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {
ProgramStarter& starter() {
    static ProgramStarter s;
    return s;
}

QString findProgram(const QString& name) {
    // A name with a slash is a path: it is used only when executable and is never searched in
    // PATH.
    if (name.contains(u'/')) return QFileInfo(name).isExecutable() ? name : QString();
    return QStandardPaths::findExecutable(name);
}
}  // namespace

void setProgramStarter(ProgramStarter s) { starter() = std::move(s); }

QString textEditorProgram() {
    const QString chosen = qEnvironmentVariable("RORIZARUR_TEXT_EDITOR").trimmed();
    // An override that is set but cannot be found yields "" and does not fall back to the list.
    if (!chosen.isEmpty()) return findProgram(chosen);
    static const char* const kEditors[] = {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad",
                                           "pluma", "xed", "featherpad", "leafpad", "geany"};
    for (const char* name : kEditors) {
        const QString program = findProgram(QLatin1String(name));
        if (!program.isEmpty()) return program;
    }
    return {};
}

bool startTextEditor(const QString& path) {
    const QString program = textEditorProgram();
    if (program.isEmpty()) return false;
    const QStringList arguments = path.isEmpty() ? QStringList() : QStringList{path};
    if (starter()) return starter()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

}  // namespace platform
