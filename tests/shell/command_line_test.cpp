// The program's switches: whole arguments, any case, "/" for "-".
#include "shell/command_line.h"

#include <gtest/gtest.h>

TEST(CommandLine, SwitchesAreWholeArgumentsInAnyCaseWithSlashOrDash) {
    struct Case {
        QStringList arguments;
        bool debug, logEvents, skipInstanceCheck;
        // The expected event level is 5 for "e:v" alone and 10 for "e:v" with "e:a", in either
        // order and either case.
        qint16 level;
    };
    const Case cases[] = {
        {{}, false, false, false, 0},
        {{"-d"}, true, false, false, 0},
        {{"/D"}, true, false, false, 0},
        {{"-L", "/m"}, false, true, true, 0},
        {{"-e:v"}, false, false, false, 5},
        {{"/E:V"}, false, false, false, 5},
        {{"-e:v", "-e:a"}, false, false, false, 10},
        {{"/e:a", "-e:v"}, false, false, false, 10},
        // Arguments that merely contain a switch switch nothing.
        {{"c:/data"}, false, false, false, 0},
        {{"x/l", "-dl", "--d", "-e:all", "-md"}, false, false, false, 0},
        {{"/home/me/-d/file"}, false, false, false, 0},
    };
    // All cases run in one test, so a failure does not stop the later cases.
    for (const Case& c : cases) {
        const CommandLine line = startup::parseCommandLine(c.arguments);
        // The joined arguments are streamed into every failure message to show which case failed;
        // with no arguments the message is empty.
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.debugMode, c.debug) << what;
        EXPECT_EQ(line.logEvents, c.logEvents) << what;
        EXPECT_EQ(line.skipInstanceCheck, c.skipInstanceCheck) << what;
        EXPECT_EQ(line.eventLevel, c.level) << what;
    }
}
