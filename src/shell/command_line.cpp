/*
 * Builds a CommandLine by matching each trimmed, lower-cased argument against five switches,
 * ignoring anything else.
 */
#include "shell/command_line.h"

namespace startup {
CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine line;
    bool all = false, verbose = false;
    for (const QString& argument : arguments) {
        QString word = argument.trimmed().toLower();
        // E.g. '/E:V' becomes '-e:v'.
        if (word.startsWith(u'/')) word[0] = u'-';
        if (word == QLatin1String("-d")) line.debugMode = true;
        else if (word == QLatin1String("-l")) line.logEvents = true;
        else if (word == QLatin1String("-e:a")) all = true;
        else if (word == QLatin1String("-e:v")) verbose = true;
        else if (word == QLatin1String("-m")) line.skipInstanceCheck = true;
    }
    // -e:a wins over -e:v in either order.
    line.eventLevel = all ? 10 : verbose ? 5 : 0;
    return line;
}
}  // namespace startup
