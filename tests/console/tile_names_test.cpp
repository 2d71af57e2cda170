// What tells the places' names apart on a tile too narrow for a whole name:
// the start and end a name shares with the others, at words' edges, left out.
#include "console/tile_names.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {
QStringList numbered(const QString& pattern, int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i) names << pattern.arg(i);
    return names;
}
}  // namespace

// Each name leaves out the longest start and end it shares with another
// name, at words' edges (in a name of one word, between its characters), and
// every two names that differ keep own parts that differ.
TEST(TileNames, EachNameLeavesOutWhatItSharesWithAnotherAndKeepsAnOwnPart) {
    struct Case {
        const char* what;
        QStringList names;
        QStringList own;  // by name
    };
    const Case cases[] = {
        {"in the middle", numbered(QStringLiteral("Workstation number %1 by the window"), 150), numbered(QStringLiteral("…%1…"), 150)},
        {"numbered", numbered(QStringLiteral("PC %1"), 150), numbered(QStringLiteral("…%1"), 150)},
        {"from 100 on: the digits' edge", numbered(QStringLiteral("PC 1%1"), 50).mid(9), numbered(QStringLiteral("…1%1"), 50).mid(9)},
        {"no blank", {"Workstation12", "Workstation13"}, {"…12", "…13"}},
        {"Thai", {"เครื่อง 1 ชั้นบน", "เครื่อง 2 ชั้นบน"}, {"…1…", "…2…"}},
        {"a word of its own", {"Room A PC 1", "Room A PC 2", "Room B PC 1"}, {"…1", "…2", "…B…"}},
        {"one name the start of another", {"PC", "PC 2"}, {"PC", "PC 2"}},
        {"the end would meet the start", {"X Z", "X Y Z"}, {"…Z", "…Y…"}},
        {"a long name apart",
         {"Workstation number 1 by the window", "Workstation number 2 by the window", "Gaming seat beside the long counter"},
         {"…1…", "…2…", "Gaming seat beside the long counter"}},
        {"a name of one word", {"WorkstationAbythewindowNorth", "WorkstationBbythewindowNorth"}, {"…A…", "…B…"}},
        {"Thai without blanks", {"โต๊ะเกมมุมซ้ายติดหน้าต่าง", "โต๊ะเกมมุมขวาติดหน้าต่าง"}, {"…ซ้าย…", "…ขวา…"}},
        {"Thai words that end alike", {"เครื่องคอมพิวเตอร์หนึ่งริมหน้าต่าง", "เครื่องคอมพิวเตอร์สองริมหน้าต่าง"}, {"…หนึ่ง…", "…สอง…"}},
        {"a mark stays with its letter", {"น้ำเย็นริมทาง", "นำเย็นริมทาง"}, {"น้ำ…", "นำ…"}},
        {"a mark stays with its letter in one word", {"StationE\u0301xyz", "StationE\u0300xyz"}, {"…E\u0301…", "…E\u0300…"}},
        {"two kinds that come to the same own part: the kind of fewer names keeps its start",
         {"Upstairs PC 1 by the stairs", "Upstairs PC 2 by the stairs", "Upstairs PC 3 by the stairs", "Downstairs seat 1 at the back",
          "Downstairs seat 2 at the back"},
         {"…1…", "…2…", "…3…", "Downstairs seat 1…", "Downstairs seat 2…"}},
        {"three kinds: each but the largest keeps its start",
         {"Upstairs PC 1 by the stairs", "Upstairs PC 2 by the stairs", "Upstairs PC 3 by the stairs", "Downstairs seat 1 at the back",
          "Downstairs seat 2 at the back", "Garden table 1 in the shade", "Garden table 2 in the shade"},
         {"…1…", "…2…", "…3…", "Downstairs seat 1…", "Downstairs seat 2…", "Garden table 1…", "Garden table 2…"}},
        {"kinds as large: the first keeps its own part",
         {"Upstairs PC 1 by the stairs", "Upstairs PC 2 by the stairs", "Downstairs seat 1 at the back", "Downstairs seat 2 at the back"},
         {"…1…", "…2…", "Downstairs seat 1…", "Downstairs seat 2…"}},
        {"nothing shared", {"Counter", "Workstation number 1 by the window"}, {"Counter", "Workstation number 1 by the window"}},
        {"one name", {"Workstation number 1 by the window"}, {"Workstation number 1 by the window"}},
        {"the same name twice", {"Desk 1", "Desk 1"}, {"Desk 1", "Desk 1"}},
        {"empty places", {"", "Desk 1", "", "Desk 2"}, {"", "…1", "", "…2"}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QHash<QString, tilenames::Shared> shared = tilenames::sharedByName(c.names);
        QStringList own;
        for (const QString& name : c.names) own << tilenames::ownPart(name, shared.value(name));
        EXPECT_EQ(own, c.own);
        // Every two names that differ keep own parts that differ.
        QSet<QString> names, parts;
        for (int i = 0; i < c.names.size(); ++i) {
            if (c.names[i].isEmpty()) continue;
            names.insert(c.names[i]);
            parts.insert(own[i]);
        }
        EXPECT_EQ(parts.size(), names.size());
    }
}

TEST(TileNames, TheOwnPartMarksWhatIsLeftOut) {
    const tilenames::Shared both{QStringLiteral("Workstation number "), QStringLiteral(" by the window")};
    EXPECT_EQ(tilenames::ownPart(QStringLiteral("Workstation number 12 by the window"), both), QStringLiteral("…12…"));
    EXPECT_EQ(tilenames::ownPart(QStringLiteral("PC 139"), {QStringLiteral("PC "), {}}), QStringLiteral("…139"));
    EXPECT_EQ(tilenames::ownPart(QStringLiteral("Desk 1 upstairs"), {{}, QStringLiteral(" upstairs")}), QStringLiteral("Desk 1…"));
    // A name without the shared parts (the debug suffix, a name not yet shared) stays whole.
    EXPECT_EQ(tilenames::ownPart(QStringLiteral("Workstation number 12 by the window (3)"), both),
              QStringLiteral("Workstation number 12 by the window (3)"));
    EXPECT_EQ(tilenames::ownPart(QStringLiteral("Counter"), {}), QStringLiteral("Counter"));
}
