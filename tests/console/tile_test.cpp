// The tile control: the state drawing, the badge rule, the caption rule, its
// announcements in the status bar, its mouse events in twips and its stored
// values.
#include "console/uc_workstation.h"

#include "console/console_pictures.h"
#include "core/constants.h"
#include "core/resources.h"
#include "core/statusbar.h"
#include "core/twips.h"
#include "support/string_table.h"
#include "support/temp_env.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QSet>
#include <gtest/gtest.h>

namespace {

struct Tile : ::testing::Test {
    TempEnv env;
    ucWorkstation tile;
    Tile() {
        conConstRecord = clsConstRecord{};
        colStatusBarMessages.clear();
        tile.ConnectionIndex(QStringLiteral("Key: 3"));
        tile.Caption(QStringLiteral("Desk 2"));
    }
    ~Tile() override { colStatusBarMessages.clear(); }
    std::shared_ptr<clsStatusBarMessage> notice(const QString& key) const { return colStatusBarMessages.item(key); }
};
}  // namespace

TEST_F(Tile, EachStateDrawsItsPictureSeverityAndTexts) {
    struct Row {
        qint16 state;
        int picture, severity;
        qint32 longText, shortText;
        bool clearsSessionMark, clearsInfo;
    };
    const Row rows[] = {
        {0, 1, 4, 10171, 10887, true, true},    {1, 1, 4, 10172, 10888, true, true},
        {2, 1, 1, 10173, 10889, true, true},    {3, 1, 3, 10179, 10895, false, true},
        {4, 1, 3, 10178, 10894, false, false},  {5, 2, 1, 10175, 10891, false, false},
        {6, 3, 1, 10174, 10890, false, false},  {7, 3, 1, 10620, 10896, false, false},
        {8, 2, 3, 10176, 10892, false, false},  {9, 2, 3, 10177, 10893, false, false},
        {10, 2, 3, 10596, 10897, false, false}, {11, 2, 1, 10626, 10898, false, false},
    };
    for (const Row& r : rows) {
        for (qint16 size : {1, 2}) {
            tile.State(5);
            tile.SessionType(6);
            tile.CustomerInfo(QStringLiteral("info"));
            tile.Size(size);
            tile.State(r.state);
            const std::string at = "state " + std::to_string(r.state) + " size " + std::to_string(size);
            EXPECT_EQ(tile.statePicture(), r.picture) << at;
            EXPECT_EQ(tile.StatusGUI(), r.severity) << at;
            EXPECT_EQ(tile.statusPicture(), r.severity) << at;
            EXPECT_EQ(tile.StateText(), res(size == 1 ? r.longText : r.shortText)) << at;
            EXPECT_EQ(tile.SessionType(), r.clearsSessionMark ? 1 : 6) << at;
            EXPECT_EQ(tile.CustomerInfo(), r.clearsInfo ? QString() : QStringLiteral("info")) << at;
        }
    }
    // A state outside 0 to 11 is stored and draws nothing.
    tile.State(12);
    EXPECT_EQ(tile.State(), 12);
    EXPECT_EQ(tile.statePicture(), 2);
    EXPECT_EQ(tile.StateText(), res(10898));
}

TEST_F(Tile, AnnouncesAChangeIntoAStateWorthAttentionUnderItsKeyOnce) {
    tile.State(8);
    ASSERT_TRUE(notice(QStringLiteral("Key: 3")));
    EXPECT_EQ(notice(QStringLiteral("Key: 3"))->Text, QStringLiteral("Desk 2 - ") + res(10176));

    // 8 to 9: the message is replaced; its image is the warning.
    tile.State(9);
    ASSERT_TRUE(notice(QStringLiteral("Key: 3")));
    EXPECT_EQ(notice(QStringLiteral("Key: 3"))->Text, QStringLiteral("Desk 2 - ") + res(10177));
    EXPECT_EQ(notice(QStringLiteral("Key: 3"))->ImageIndex, 3);

    // The same state again: drawn, nothing announced or removed.
    colStatusBarMessages.remove(QStringLiteral("Key: 3"));
    tile.State(9);
    EXPECT_FALSE(notice(QStringLiteral("Key: 3")));
    tile.State(1);
    EXPECT_EQ(notice(QStringLiteral("Key: 3"))->ImageIndex, 4);
    tile.State(9);

    // A new size changes the text but announces nothing; the message keeps its text.
    tile.Size(2);
    EXPECT_EQ(tile.StateText(), res(10893));
    EXPECT_EQ(notice(QStringLiteral("Key: 3"))->Text, QStringLiteral("Desk 2 - ") + res(10177));

    // 9 to 6: removed, nothing added.
    tile.State(6);
    EXPECT_FALSE(notice(QStringLiteral("Key: 3")));

    // A new connection key removes the old key's message and adds none.
    tile.State(8);
    tile.ConnectionIndex(QStringLiteral("Key: 5"));
    EXPECT_FALSE(notice(QStringLiteral("Key: 3")));
    EXPECT_FALSE(notice(QStringLiteral("Key: 5")));
}

TEST_F(Tile, TheBadgeShowsTheHigherOfTheStatesSeverityAndTheOwnersStatus) {
    // As the refresh sets them: the owner's status first, then the state.
    tile.State(6);
    tile.Status(2);
    tile.State(6);
    EXPECT_EQ(tile.StatusGUI(), 1);
    EXPECT_EQ(tile.statusPicture(), 2);  // information: a chat message waits
    tile.Status(1);
    tile.State(6);
    EXPECT_EQ(tile.statusPicture(), 1);

    tile.Status(3);
    EXPECT_EQ(tile.StatusGUI(), 3);
    tile.State(2);
    EXPECT_EQ(tile.StatusGUI(), 1);
    EXPECT_EQ(tile.statusPicture(), 3);  // warning, although the state reads 1

    // Zero is ignored entirely.
    tile.Status(0);
    tile.StatusGUI(0);
    EXPECT_EQ(tile.Status(), 3);
    EXPECT_EQ(tile.StatusGUI(), 1);
}

TEST_F(Tile, CompactTilesShowTheShortNameUnlessTheConstantAsksForTheCaption) {
    tile.WorkstationIndex(7);
    tile.Size(2);
    EXPECT_EQ(tile.lblName->text(), QStringLiteral("PC 7"));
    tile.Caption(QString());
    EXPECT_EQ(tile.lblName->text(), QString());
    conConstRecord.srvGuiDispWksnNameInCompactView = 1;
    tile.Caption(QStringLiteral("Desk 2"));
    EXPECT_EQ(tile.lblName->text(), QStringLiteral("Desk 2"));
    // The size setter always gives a compact tile the short name.
    tile.Size(2);
    EXPECT_EQ(tile.lblName->text(), QStringLiteral("PC 7"));
    tile.Size(1);
    EXPECT_EQ(tile.lblName->text(), QStringLiteral("Desk 2"));
    EXPECT_EQ(twips::width(tile.lblName), ucWorkstation::kNormalWidth - 600);
}

// A name wider than its tile is drawn smaller first, down to a legible
// size, and only then elided in its middle, so that no place reads as
// another: a compact tile showed every place from 100 on as "PC 1…" (and
// before that cut "PC 139" to "PC 13"). The name stays whole in the tooltip,
// for a screen reader and in the status-bar notice.
TEST_F(Tile, ANameThatDoesNotFitIsDrawnSmallerThenElidedAndStaysWholeInItsTooltipAndAccessibleName) {
    QAccessible::setActive(true);
    tile.show();
    TileNameLabel* name = tile.lblName;
    const QFont designed = name->font();

    // The text a label paints, without its background; and what a plain
    // label of that text paints in that font.
    const auto image = [](QWidget* w) {
        QImage i(w->size(), QImage::Format_ARGB32_Premultiplied);
        i.fill(Qt::transparent);
        w->render(&i, QPoint(), QRegion(), QWidget::DrawChildren);
        return i;
    };
    const auto painted = [name, &image](const QString& text, const QFont& font) {
        QLabel like(text);
        like.setFont(font);
        like.setPalette(name->palette());
        like.setFixedSize(name->size());
        like.setAlignment(name->alignment());
        return image(&like);
    };

    // Every three-digit place of a compact tile: whole, smaller, distinct.
    tile.ComputerName(QStringLiteral("Desk 139 - \\\\pc139"));
    QSet<QString> shown;
    for (int place = 100; place <= 150; ++place) {
        SCOPED_TRACE(place);
        tile.WorkstationIndex(static_cast<qint16>(place));
        tile.Size(2);
        const QString whole = QStringLiteral("PC %1").arg(place);
        ASSERT_EQ(name->text(), whole);
        ASSERT_GT(QFontMetrics(designed).horizontalAdvance(whole), name->width());  // it does not fit as designed
        EXPECT_EQ(name->shownText(), whole);
        EXPECT_LT(name->shownFont().pointSizeF(), designed.pointSizeF());
        EXPECT_GE(name->shownFont().pointSizeF(), TileNameLabel::kLeastPointSize);
        EXPECT_TRUE(name->shownFont().bold());
        shown.insert(name->shownText());
    }
    EXPECT_EQ(shown.size(), 51);
    tile.WorkstationIndex(139);
    tile.Size(2);
    EXPECT_EQ(image(name), painted(QStringLiteral("PC 139"), name->shownFont()));
    EXPECT_EQ(name->toolTip(), QStringLiteral("PC 139\nDesk 139 - \\\\pc139"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(name)->text(QAccessible::Name), QStringLiteral("PC 139"));
    tile.State(1);
    // The notice names the workstation whole, as a normal tile does.
    EXPECT_EQ(notice(QStringLiteral("Key: 3"))->Text, QStringLiteral("Desk 2 - ") + res(10172));

    // Too long even at the least size: elided in the middle, its end kept.
    conConstRecord.srvGuiDispWksnNameInCompactView = 1;
    tile.Caption(QStringLiteral("Workstation upstairs 12"));
    const QString elided = name->shownText();
    EXPECT_TRUE(elided.startsWith(u'W') && elided.endsWith(QStringLiteral("12")) && elided.contains(QChar(0x2026)))
        << elided.toStdString();
    EXPECT_EQ(name->shownFont().pointSizeF(), TileNameLabel::kLeastPointSize);
    EXPECT_EQ(image(name), painted(elided, name->shownFont()));
    EXPECT_EQ(name->toolTip(), QStringLiteral("Workstation upstairs 12\nDesk 139 - \\\\pc139"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(name)->text(QAccessible::Name), QStringLiteral("Workstation upstairs 12"));
    conConstRecord.srvGuiDispWksnNameInCompactView = 0;

    // A name that fits shows whole at its size, its tooltip the computer name alone.
    tile.WorkstationIndex(7);
    tile.Size(2);
    EXPECT_EQ(name->shownFont(), designed);
    EXPECT_EQ(name->toolTip(), QStringLiteral("Desk 139 - \\\\pc139"));
    EXPECT_EQ(image(name), painted(QStringLiteral("PC 7"), designed));
    // The same name fits a normal tile.
    tile.WorkstationIndex(139);
    tile.Size(2);
    tile.Size(1);
    tile.Caption(QStringLiteral("PC 139"));
    EXPECT_EQ(name->shownFont(), designed);
    EXPECT_EQ(name->toolTip(), QStringLiteral("Desk 139 - \\\\pc139"));
    QAccessible::setActive(false);
}

// The tile that has the focus draws its border twice as thick; the name and
// the state end inside it at both sizes, as wide as designed: it covered
// the last column of "PC 149" in a compact tile.
TEST_F(Tile, TheFocusedBorderCoversNoColumnOfTheNameOrTheState) {
    tile.WorkstationIndex(149);
    tile.show();
    QApplication::setActiveWindow(&tile);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tile));
    tile.setFocus();
    ASSERT_TRUE(tile.hasFocus());
    EXPECT_EQ(tile.shpBorder->lineWidth(), 2);
    for (qint16 size : {1, 2}) {
        SCOPED_TRACE(size);
        tile.Size(size);
        for (QLabel* l : {static_cast<QLabel*>(tile.lblName), tile.lblState}) {
            SCOPED_TRACE(l->objectName().toStdString());
            EXPECT_LE(l->geometry().right(), tile.shpBorder->geometry().right() - tile.shpBorder->lineWidth());
            EXPECT_EQ(l->width(), twips::toPixelsX((size == 1 ? ucWorkstation::kNormalWidth : ucWorkstation::kCompactWidth) - 600));
        }
    }
    EXPECT_EQ(tile.lblName->shownText(), QStringLiteral("PC 149"));
}

TEST_F(Tile, MouseEventsReachTheOwnerInTileTwips) {
    QSignalSpy right(&tile, &ucWorkstation::RightClick);
    QSignalSpy click(&tile, &ucWorkstation::Click);
    tile.show();
    QTest::mousePress(tile.lblState, Qt::RightButton, Qt::ShiftModifier, QPoint(2, 4));
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right[0][0].value<qint16>(), 1);
    // The state stands the focus's border (2 pixels) left of its designed 600.
    EXPECT_FLOAT_EQ(right[0][1].toFloat(), float(600 - twips::fromPixelsX(2) + 2 * twips::perPixelX()));
    EXPECT_FLOAT_EQ(right[0][2].toFloat(), float(300 + 4 * twips::perPixelY()));
    QTest::mouseClick(tile.lblState, Qt::LeftButton, {}, QPoint(2, 4));
    EXPECT_EQ(right.count(), 1);
    EXPECT_EQ(click.count(), 1);
    // The session mark lets the click through to the tile itself.
    EXPECT_TRUE(tile.imgSessionType->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(Tile, StoredValuesRoundTripUnderTheirNamesAndANewTileFromThemDrawsNothing) {
    tile.State(6);
    tile.Status(2);
    tile.Active(true);
    tile.ComputerName(QStringLiteral("\\\\pc2"));
    tile.CustomerID(QStringLiteral("<b>card</b>"));
    tile.WorkstationIndex(4);
    const QVariantMap bag = tile.WriteProperties();
    EXPECT_EQ(bag.value("Caption").toString(), QStringLiteral("Desk 2"));
    EXPECT_EQ(bag.value("State").toInt(), 6);
    EXPECT_EQ(bag.value("ConnectionIndex").toString(), QStringLiteral("Key: 3"));
    EXPECT_FALSE(bag.contains("GUISize"));  // the default need not be stored

    ucWorkstation copy;
    copy.ReadProperties(bag);
    EXPECT_EQ(copy.lblName->text(), QStringLiteral("Desk 2"));
    EXPECT_EQ(copy.State(), 6);
    EXPECT_TRUE(copy.Active());
    EXPECT_EQ(copy.CustomerID(), QStringLiteral("<b>card</b>"));
    // Outside text in a tooltip is not taken for markup.
    EXPECT_TRUE(copy.imgSessionType->toolTip().contains(QStringLiteral("&lt;b&gt;")));
    EXPECT_EQ(copy.WorkstationIndex(), 4);
    EXPECT_EQ(copy.Caption(), QString());  // the field stays empty until set
}

TEST_F(Tile, APictureOutsideItsListFailsInTheSetterAndKeepsThePicture) {
    tile.SessionType(3);
    tile.SessionType(7);
    EXPECT_EQ(env.presenter.count(44), 1);
    EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("ucWorkstation.SessionTypeError")));
    EXPECT_EQ(tile.SessionType(), 7);
    EXPECT_EQ(tile.sessionTypePicture(), 3);
}

TEST_F(Tile, BlinkingTogglesTheBadgeAndStoppingLeavesItShown) {
    tile.StatusBlinkSpeed(20);
    tile.StatusBlink(true);
    tile.show();
    EXPECT_TRUE(tile.StatusBlink());
    QTest::qWait(30);
    EXPECT_TRUE(tile.imgStatus->isVisible());  // the first tick shows it
    QTest::qWait(25);
    tile.StatusBlink(false);
    EXPECT_TRUE(tile.imgStatus->isVisible());
    EXPECT_FALSE(tile.StatusBlink());
}

// The status bar names the workstation and its state as a normal tile
// shows them, whatever the tile's size: a compact tile said "PC 4 - D/Act"
// where the window said "SIM-04 - ห้ามใช้".
TEST_F(Tile, ACompactTileAnnouncesItsWorkstationAsANormalTileDoes) {
    const QString why = QStringLiteral("told to close");
    tile.WorkstationIndex(4);
    for (qint16 size : {1, 2}) {
        SCOPED_TRACE(size);
        tile.Size(size);
        tile.State(2);
        colStatusBarMessages.clear();
        tile.State(3);
        ASSERT_TRUE(notice(QStringLiteral("Key: 3")));
        EXPECT_EQ(notice(QStringLiteral("Key: 3"))->Text, QStringLiteral("Desk 2 - ") + res(10179));
        tile.State(2);
        tile.Notice(why);
        ASSERT_TRUE(notice(QStringLiteral("Key: 3")));
        EXPECT_EQ(notice(QStringLiteral("Key: 3"))->Text, QStringLiteral("Desk 2 - ") + why);
        tile.Notice(QString());  // taken back: its own notice goes
        EXPECT_FALSE(notice(QStringLiteral("Key: 3")));
    }
}

// A notice (a session told to close, its account empty) reads after the
// state, warns, and stays in the status bar under the connection key through
// the state change the close brings; a state announced then says the state.
// Taken back, it leaves the status bar, but never a state's own notice.
TEST_F(Tile, ANoticeReadsAfterTheStateAndStaysInTheStatusBarThroughAStateChange) {
    const QString why = QStringLiteral("told to close");
    tile.State(6);
    tile.Notice(why);
    EXPECT_EQ(tile.StateText(), res(10174) + QStringLiteral(" - ") + why);
    EXPECT_EQ(tile.StatusGUI(), 3);
    ASSERT_TRUE(notice(QStringLiteral("Key: 3")));
    EXPECT_EQ(notice(QStringLiteral("Key: 3"))->Text, QStringLiteral("Desk 2 - ") + why);
    EXPECT_EQ(notice(QStringLiteral("Key: 3"))->ImageIndex, 3);
    tile.State(2);
    EXPECT_EQ(tile.StateText(), res(10173) + QStringLiteral(" - ") + why);
    EXPECT_EQ(notice(QStringLiteral("Key: 3"))->Text, QStringLiteral("Desk 2 - ") + why);
    // Too long for the label: its tooltip says it whole.
    EXPECT_EQ(tile.lblState->toolTip(), res(10173) + QStringLiteral(" - ") + why);
    tile.Notice(QString());
    EXPECT_EQ(tile.StateText(), res(10173));
    EXPECT_EQ(tile.lblState->toolTip(), QString());
    EXPECT_FALSE(notice(QStringLiteral("Key: 3")));
    EXPECT_EQ(tile.StatusGUI(), 1);

    tile.Notice(why);
    tile.State(3);  // announced: the state's notice
    const QString blocked = QStringLiteral("Desk 2 - ") + res(10179) + QStringLiteral(" - ") + why;
    EXPECT_EQ(notice(QStringLiteral("Key: 3"))->Text, blocked);
    tile.Notice(QString());
    ASSERT_TRUE(notice(QStringLiteral("Key: 3")));
    EXPECT_EQ(notice(QStringLiteral("Key: 3"))->Text, blocked);
}
