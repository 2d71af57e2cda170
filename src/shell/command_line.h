#pragma once
// The program's switches. Each switch is one whole argument, compared without
// case, with "/" accepted for "-": "-d", "/D", "-e:a" … An argument that only
// contains a switch (a path such as c:/data) switches nothing.

#include <QStringList>

struct CommandLine {
    bool debugMode = false;           // -d
    bool logEvents = false;           // -l
    qint16 eventLevel = 0;            // 10 with -e:a, else 5 with -e:v, else 0
    bool skipInstanceCheck = false;   // -m
};

namespace startup {
// `arguments` are the arguments after the program name.
CommandLine parseCommandLine(const QStringList& arguments);
}
