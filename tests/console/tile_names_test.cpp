// What tells the places' names apart on a tile too narrow for a whole name:
// the start and end all the names share, at words' edges, left out.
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

TEST(TileNames, TheSharedStartAndEndEndAtWordsEdgesAndLeaveEveryNameItsOwnPart) {
    struct Case {
        const char* what;
        QStringList names;
        tilenames::Shared shared;
    };
    const Case cases[] = {
        {"in the middle", numbered(QStringLiteral("Workstation number %1 by the window"), 150), {"Workstation number ", " by the window"}},
        {"numbered", numbered(QStringLiteral("PC %1"), 150), {"PC ", ""}},
        {"from 100 on: the digits' edge", numbered(QStringLiteral("PC 1%1"), 50).mid(9), {"PC ", ""}},
        {"no blank", {"Workstation12", "Workstation13"}, {"Workstation", ""}},
        {"Thai", {"เครื่อง 1 ชั้นบน", "เครื่อง 2 ชั้นบน"}, {"เครื่อง ", " ชั้นบน"}},
        {"a word of its own", {"Room A PC 1", "Room A PC 2", "Room B PC 1"}, {"Room ", ""}},
        {"one name the start of another", {"PC", "PC 2"}, {}},
        {"the end would meet the start", {"X Z", "X Y Z"}, {"X ", ""}},
        {"nothing shared", {"Counter", "Workstation number 1 by the window"}, {}},
        {"one name", {"Workstation number 1 by the window"}, {}},
        {"the same name twice", {"Desk 1", "Desk 1"}, {}},
        {"empty places", {"", "Desk 1", "", "Desk 2"}, {"Desk ", ""}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tilenames::Shared shared = tilenames::shared(c.names);
        EXPECT_EQ(shared.prefix, c.shared.prefix);
        EXPECT_EQ(shared.suffix, c.shared.suffix);
        // Every two names that differ keep own parts that differ.
        QSet<QString> names, own;
        for (const QString& name : c.names) {
            if (name.isEmpty()) continue;
            names.insert(name);
            own.insert(tilenames::ownPart(name, shared));
        }
        EXPECT_EQ(own.size(), names.size());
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
