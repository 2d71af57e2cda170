// The tile area: places and their tiles, the start-session menu kept in
// step, the "not every place connected" notice, selecting and scrolling,
// rebuilding, and the tile texts by session kind.
#include "console_fixture.h"

#include "console/tile_accessible.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/reader_notices.h"
#include "core/conversions.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/tab_order.h"
#include "core/statusbar.h"
#include "core/twips.h"
#include "core/user.h"
#include "core/workstation.h"
#include "support/focus_notices.h"
#include "support/tab_walk.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMap>
#include <QRadioButton>
#include <QMenu>
#include <QPointer>
#include <QWheelEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The known places, named in this order.
void knowPlaces(const QStringList& names) {
    arrMacAddresses.clear();
    for (int i = 0; i < names.size(); ++i)
        arrMacAddresses << QStringLiteral("03000000%1").arg(i + 1, 4, 16, QLatin1Char('0')) << names[i] << QStringLiteral("45000");
}
}  // namespace

using TileArea = ConsoleTest;

TEST_F(TileArea, PlacesShowTheirWorkstationsAndTheStartSessionMenuFollows) {
    places(3);
    auto a = station(1);
    auto b = station(2);
    report(*a, 2);
    report(*b, 6);
    b->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    tick();

    EXPECT_EQ(tile(1)->Caption(), QStringLiteral("PC-1"));
    EXPECT_EQ(tile(1)->State(), 2);
    EXPECT_EQ(tile(1)->ComputerName(), QStringLiteral("\\\\pc1"));
    EXPECT_EQ(startItems[1]->text(), QStringLiteral("On PC-1"));
    EXPECT_TRUE(startItems[1]->isEnabled());
    // A known workstation that has gone: its stored name, state 0, no customer.
    EXPECT_EQ(tile(2)->Caption(), QStringLiteral("PC-2"));
    EXPECT_EQ(tile(2)->State(), 0);
    EXPECT_EQ(tile(2)->CustomerInfo(), QString());
    EXPECT_FALSE(startItems[2]->isEnabled());
    // A place without a known workstation.
    EXPECT_EQ(tile(3)->Caption(), QString());
    EXPECT_EQ(tile(3)->State(), 0);
    EXPECT_EQ(startItems[3]->text(), res(10588) + res(10589) + u'3');
    EXPECT_FALSE(startItems[3]->isEnabled());
    EXPECT_FALSE(startItems[4]->isVisible());

    EXPECT_TRUE(startFirst->isEnabled());
    EXPECT_TRUE(startCommand->isEnabled());
    EXPECT_TRUE(startButton->isEnabled());
    EXPECT_TRUE(startTwin->isVisible());
    EXPECT_TRUE(colStatusBarMessages.contains(QStringLiteral("NO_WORKSTATION")));

    report(*a, 3);
    tick();
    EXPECT_FALSE(startFirst->isEnabled());
    EXPECT_FALSE(startButton->isEnabled());
    EXPECT_FALSE(startTwin->isVisible());
    EXPECT_FALSE(startItems[1]->isEnabled());
}

TEST_F(TileArea, TheNoticeGoesOnceEveryPlaceIsConnected) {
    places(2);
    auto a = station(1);
    tick();
    EXPECT_TRUE(colStatusBarMessages.contains(QStringLiteral("NO_WORKSTATION")));
    auto b = station(2);
    tick();
    EXPECT_FALSE(colStatusBarMessages.contains(QStringLiteral("NO_WORKSTATION")));
}

TEST_F(TileArea, AnAvailableWorkstationBeyondTheTwentiethPlaceStillEnablesTheFirstAvailableItem) {
    arrMacAddresses.clear();
    for (int i = 1; i <= 21; ++i)
        arrMacAddresses << QStringLiteral("0300000000%1").arg(i, 2, 16, QLatin1Char('0')) << QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0'))
                        << QStringLiteral("45000");
    places(22);
    auto w = station(1);
    report(*w, 2);
    tick();
    EXPECT_EQ(tile(22)->Caption(), QStringLiteral("PC-1"));
    EXPECT_TRUE(startFirst->isEnabled());
    for (int i = 1; i <= 20; ++i) EXPECT_FALSE(startItems[i]->isEnabled()) << i;
}

TEST_F(TileArea, TheTileTellsTheCustomerBySessionKind) {
    places(1);
    auto w = station(1);
    const auto r = record(1);
    r->RemainingTimeAparent = 0.5 / 24;
    r->BookedBalance = 12.5f;  // shown: the amount booked, not the last report
    r->UserBalance = 0.01f;
    r->CurrentCard->ID = 123456;
    r->CurrentClient->login = QStringLiteral("somsak");
    const QString left = res(10188) + QStringLiteral(" 00:30:00");
    const QString amount = res(10189) + u' ' +
                           modGlobalFunctions::funFormatAmount(12.5f, strMonetaryFormat, conConstRecord, strMonetarySymbol);
    struct Row {
        qint16 type, state;
        bool unlimited;
        const char* cardType;
        bool rights;
        QString customerId, customerInfo;
        qint16 picture;
    };
    const Row rows[] = {
        {2, 6, false, "", true, res(10850) + QStringLiteral("123456"), left, 2},
        {2, 6, true, "VIP", false, QString(), res(10188) + u' ' + res(11000), 3},
        {2, 11, false, "", true, res(10850) + QStringLiteral("123456"), left, 5},
        {4, 6, false, "", true, res(10849) + QStringLiteral("somsak"), left, 6},
        {4, 9, true, "", false, QString(), res(10188) + u' ' + res(11000), 6},
        {1, 6, false, "", true, res(10203), amount, 1},
        {5, 6, true, "", true, res(10984), left, 1},  // unlimited is not tested for pre-paid
        {5, 11, false, "", true, res(10984), left, 5},
        {3, 7, false, "", true, QString(), QString(), 4},
        {3, 11, false, "", true, QString(), QString(), 5},
        {0, 11, false, "", true, QString(), QString(), 1},
    };
    for (const Row& row : rows) {
        r->SessionType = row.type;
        r->State = row.state;
        r->UnlimitedPlay = row.unlimited;
        r->CurrentCard->CardType = QLatin1String(row.cardType);
        objCurrentUser.AccessCards = objCurrentUser.AccessClients = row.rights;
        tick();
        const std::string at = "type " + std::to_string(row.type) + " state " + std::to_string(row.state);
        EXPECT_EQ(tile(1)->CustomerID(), row.customerId) << at;
        EXPECT_EQ(tile(1)->CustomerInfo(), row.customerInfo) << at;
        EXPECT_EQ(tile(1)->SessionType(), row.picture) << at;
    }
    // While a session request is judged the tile keeps its look.
    r->SessionType = 1;
    r->AuthenticationInProgress = true;
    tick();
    EXPECT_EQ(tile(1)->SessionType(), 1);
    EXPECT_EQ(tile(1)->CustomerID(), QString());
    r->AuthenticationInProgress = false;
}

TEST_F(TileArea, SelectingATileScrollsItsRowIntoViewAndMakesItsRecordTheSelectedOneAtOnce) {
    places(12, 2);
    auto w = station(1);
    twips::setHeight(fraFunctions1, twips::top(page.fraWksnContainer) + 3 * (615 + 60));
    console->subResizeWorkstations();
    console->ucWorkstations_Click(9);
    EXPECT_EQ(page.fsbWksn->value(), 2);
    EXPECT_EQ(twips::top(page.fraWksn), -2 * 675);
    EXPECT_TRUE(tile(9)->Active());
    EXPECT_TRUE(page.fraWksnControls->isVisible());
    EXPECT_FALSE(page.fraWksnConsoleControls->isVisible());

    // The click, not the next refresh, chooses the workstation the commands reach.
    console->ucWorkstations_Click(1);
    EXPECT_EQ(page.fsbWksn->value(), 0);
    EXPECT_FALSE(tile(9)->Active());
    EXPECT_EQ(objSelectedWorkstation.get(), record(1).get());
    EXPECT_EQ(page.lblWksnSel[0]->text(), QStringLiteral(" PC-1"));

    // A right click beyond the known places does nothing.
    console->ucWorkstations_RightClick(5, 0, 0, 0);
    EXPECT_TRUE(tile(1)->Active());
    EXPECT_FALSE(page.mnuWksnDropDown->isVisible());
}

// A wheel over the tiles steps the scroll bar as a wheel over the bar does:
// before, only the thin bar itself scrolled the tile list.
TEST_F(TileArea, AWheelOverTheTilesStepsTheScrollBarAsAWheelOverTheBarDoes) {
    places(24);
    const auto wheel = [](QWidget* over, int notches) {
        const QPointF at(over->width() / 2.0, over->height() / 2.0);
        QWheelEvent e(at, over->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &e);
    };
    wheel(page.fsbWksn, -2);
    const int byBar = page.fsbWksn->value();
    ASSERT_GT(byBar, 0);
    page.fsbWksn->setValue(0);

    for (QWidget* over : std::initializer_list<QWidget*>{tile(1), tile(2), page.fraWksnContainer}) {
        SCOPED_TRACE(over->objectName().toStdString());
        page.fsbWksn->setValue(0);
        wheel(over, -2);
        EXPECT_EQ(page.fsbWksn->value(), byBar);
        EXPECT_EQ(twips::top(page.fraWksn), -(615 + 60) * byBar);
        wheel(over, 2);
        EXPECT_EQ(page.fsbWksn->value(), 0);
    }
}

// The scroll bar ends where the last row is in view: its range is the rows
// that do not fit. It used to be every row, so its end scrolled all the tiles
// away (with six places at full screen two wheel notches left an empty column).
TEST_F(TileArea, TheScrollBarEndsWithTheLastRowInView) {
    const auto lastTileInView = [this](int count) {
        QWidget* last = tile(count);
        const QRect at(last->mapTo(page.fraWksnContainer, QPoint(0, 0)), last->size());
        return page.fraWksnContainer->rect().contains(at);
    };
    const int pitch = 615 + 60;
    for (int size : {1, 2}) {
        for (int count : {6, 24, 150}) {
            SCOPED_TRACE(std::to_string(count) + " places, size " + std::to_string(size));
            places(count, size);
            const int rows = size == 1 ? count : (count + 1) / 2;
            const int fit = (twips::height(page.fraWksnContainer) + 60) / pitch;
            EXPECT_EQ(page.fsbWksn->maximum(), std::max(0, rows - fit));
            page.fsbWksn->setValue(page.fsbWksn->maximum());
            EXPECT_TRUE(lastTileInView(count));
            EXPECT_TRUE(tile(1)->isVisible());
            if (page.fsbWksn->maximum() > 0) {
                page.fsbWksn->setValue(page.fsbWksn->maximum() - 1);
                EXPECT_FALSE(lastTileInView(count));
            }
            page.fsbWksn->setValue(0);
        }
    }

    // A taller page fits more rows: the range shrinks with it, never below 0.
    places(24, 1);
    const int before = page.fsbWksn->maximum();
    page.fsbWksn->setValue(before);
    twips::setHeight(fraFunctions1, twips::height(fraFunctions1) + 4 * pitch);
    console->subResizeWorkstations();
    EXPECT_EQ(page.fsbWksn->maximum(), before - 4);
    EXPECT_EQ(page.fsbWksn->value(), before - 4);
    EXPECT_TRUE(lastTileInView(24));
    twips::setHeight(fraFunctions1, 40 * pitch);
    console->subResizeWorkstations();
    EXPECT_EQ(page.fsbWksn->maximum(), 0);
    EXPECT_EQ(twips::top(page.fraWksn), 0);
}

TEST_F(TileArea, ARebuildKeepsTheRunningWorkstationsPlaces) {
    places(2);
    appclock::setNow(fromDayNumber(45000.1));
    auto a = station(1);
    appclock::setNow(fromDayNumber(45000.2));
    auto b = station(2);
    b->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    places(2);
    ASSERT_EQ(colKnownWorkstations.count(), 2);
    EXPECT_TRUE(colKnownWorkstations.at(1)->CurrentlyConnected);
    EXPECT_FALSE(colKnownWorkstations.at(2)->CurrentlyConnected);
    // A newcomer takes the place of the one that left, not of the one running
    // (which connected earlier).
    appclock::setNow(fromDayNumber(45000.3));
    auto c = station(3);
    ASSERT_EQ(colKnownWorkstations.count(), 2);
    EXPECT_EQ(colKnownWorkstations.at(1)->WorkstationName, QStringLiteral("PC-1"));
    EXPECT_EQ(colKnownWorkstations.at(2)->WorkstationName, QStringLiteral("PC-3"));
}

TEST_F(TileArea, ARebuildWithFewerPlacesDestroysTheSurplusTilesAndHidesTheirItems) {
    places(5);
    EXPECT_EQ(console->ucWorkstations.size(), 5);
    EXPECT_TRUE(startItems[5]->isVisible());
    console->ucWorkstations_Click(1);
    places(2, 2);
    EXPECT_EQ(console->ucWorkstations.size(), 2);
    EXPECT_EQ(page.fraWksn->findChildren<ucWorkstation*>().size(), 2);
    EXPECT_FALSE(startItems[3]->isVisible());
    EXPECT_EQ(tile(2)->Size(), 2);
    EXPECT_EQ(twips::left(tile(2)), 1245);
    EXPECT_TRUE(tile(1)->Active());  // tile 1 keeps its selection
}

TEST_F(TileArea, TheChatNoticeGoesOnceTheOperatorHasTheWorkstationSelectedOnItsPage) {
    places(1);
    auto w = station(1);
    report(*w, 6);
    tick();
    console->ucWorkstations_Click(1);
    mnuFunctions1->setChecked(false);  // another page is shown
    send(*w, msg(protocol::in::ChatMessage, {QStringLiteral("hello")}));
    tick();
    EXPECT_TRUE(colStatusBarMessages.contains(QStringLiteral("WKSN_MSG_") + defaultMac(1)));
    EXPECT_EQ(tile(1)->statusPicture(), 2);
    mnuFunctions1->setChecked(true);
    tick();
    EXPECT_FALSE(colStatusBarMessages.contains(QStringLiteral("WKSN_MSG_") + defaultMac(1)));
    EXPECT_EQ(record(1)->Status, 1);
}

// Names that differ only in their middle read apart on every tile: what all
// the places' names share is left out of a name too wide for its tile. Elided
// in their middle, 150 places "Workstation number N by the window" all read
// "Workstati…he window" (and "W…w" in compact tiles). Numbered names that fit
// read as before.
TEST_F(TileArea, EveryTileReadsDifferentlyWhenTheNamesDiffer) {
    for (const char* pattern : {"Workstation number %1 by the window", "PC %1"}) {
        arrMacAddresses.clear();
        for (int i = 1; i <= 150; ++i)
            arrMacAddresses << QStringLiteral("03000000%1").arg(i, 4, 16, QLatin1Char('0')) << QString::fromLatin1(pattern).arg(i) << QStringLiteral("45000");
        // Normal tiles, compact tiles with the names, compact tiles with "PC" and the place.
        for (const auto& [size, namesInCompact] : {std::pair{1, 0}, std::pair{2, 1}, std::pair{2, 0}}) {
            SCOPED_TRACE(std::string(pattern) + ", size " + std::to_string(size) + (namesInCompact ? ", names" : ""));
            conConstRecord.srvGuiDispWksnNameInCompactView = static_cast<qint16>(namesInCompact);
            places(150, size);
            tick();
            QSet<QString> texts, shown;
            for (int i = 1; i <= 150; ++i) {
                TileNameLabel* label = tile(i)->lblName;
                const QString whole = label->text();
                texts.insert(whole);
                shown.insert(label->shownText());
                const QRegularExpressionMatch number = QRegularExpression(QStringLiteral("^Workstation number (\\d+) by the window$")).match(whole);
                // "PC N" as before; the others by what is their own.
                EXPECT_EQ(label->shownText(), number.hasMatch() ? u'\u2026' + number.captured(1) + u'\u2026' : whole);
                if (label->shortened()) EXPECT_EQ(label->toolTip().section(u'\n', 0, 0), whole);  // the whole name first
                EXPECT_GE(label->shownFont().pointSizeF(), TileNameLabel::kLeastPointSize);
                EXPECT_LE(QFontMetrics(label->shownFont()).horizontalAdvance(label->shownText()), label->contentsRect().width()) << i;
            }
            EXPECT_EQ(texts.size(), 150);
            EXPECT_EQ(shown.size(), 150);
        }
    }
    conConstRecord.srvGuiDispWksnNameInCompactView = 0;
}

// What the places' names share follows the names as places come and go, on
// every tile, the tiles a rebuild makes anew among them (a rebuild with the
// same names too). Only the names too wide for their tiles count: a place
// named apart whose name fits ("Counter") is shown whole and leaves the
// others their own parts; it made every other tile read "Workstati…he
// window" again; so did a long name that shares nothing with them.
TEST_F(TileArea, TheSharedPartFollowsTheNamesAsPlacesComeAndGo) {
    const QString pattern = QStringLiteral("Workstation number %1 by the window");
    const QStringList three{pattern.arg(1), pattern.arg(2), pattern.arg(3)};
    // The tiles' texts by name (the places come in the names' order).
    const auto shown = [this](int count) {
        QMap<QString, QString> texts;
        for (int i = 1; i <= count; ++i) texts.insert(tile(i)->lblName->text(), tile(i)->lblName->shownText());
        return texts;
    };
    QMap<QString, QString> own;
    for (int i = 1; i <= 3; ++i) own.insert(pattern.arg(i), u'\u2026' + QString::number(i) + u'\u2026');
    knowPlaces(three);
    places(3);
    tick();
    EXPECT_EQ(shown(3), own);
    tick();  // the same names: the same
    EXPECT_EQ(shown(3), own);

    // A fourth place named apart, its name fitting its tile.
    const QString counter = QStringLiteral("Counter");
    knowPlaces(three + QStringList{counter});
    places(4);
    tick();
    QMap<QString, QString> withCounter = own;
    withCounter.insert(counter, counter);
    EXPECT_EQ(shown(4), withCounter);
    // A screen reader and the tooltip still get the whole name.
    for (int i = 1; i <= 4; ++i) {
        TileNameLabel* label = tile(i)->lblName;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(label);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text(QAccessible::Name), label->text());
        if (label->elided()) EXPECT_EQ(label->toolTip().section(u'\n', 0, 0), label->text());
    }

    // A fourth long name that shares nothing with them, in normal tiles and
    // in compact tiles with the names: the three keep their own parts, and
    // it alone is elided in its middle. It made all four elided in their
    // middle, the three reading alike ("Workstati…he window").
    const QString apart = QStringLiteral("Gaming seat beside the long counter");
    knowPlaces(three + QStringList{apart});
    for (const int size : {1, 2}) {
        SCOPED_TRACE(size);
        conConstRecord.srvGuiDispWksnNameInCompactView = static_cast<qint16>(size == 2);
        places(4, size);
        tick();
        const QMap<QString, QString> texts = shown(4);
        EXPECT_EQ(texts.size(), 4);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(texts.value(pattern.arg(i)), own.value(pattern.arg(i)));
        EXPECT_TRUE(texts.value(apart).contains(u'\u2026'));
        EXPECT_FALSE(texts.value(apart).startsWith(u'\u2026'));
        EXPECT_EQ(QSet<QString>(texts.cbegin(), texts.cend()).size(), 4);
    }
    conConstRecord.srvGuiDispWksnNameInCompactView = 0;

    // It goes, and the three share again; so after a rebuild with the same names.
    knowPlaces(three);
    places(3);
    tick();
    EXPECT_EQ(shown(3), own);
    places(3);
    tick();
    EXPECT_EQ(shown(3), own);
}

// Two kinds of names whose own parts come to the same ("…1…" for
// "Workstation number 1 by the window" and "Downstairs seat 1 at the back")
// read apart in normal tiles and in compact tiles with the names: the kind of
// fewer names keeps its start, the other its own part. With both kinds
// keeping their start, 100 places of the one kind beside 50 of the other
// showed 69 texts in compact tiles ("W…1…" for 11 to 91: "W…11…" is wider
// than the tile), and a place that renamed itself to a name of the other kind
// and back changed the text of every tile each time.
TEST_F(TileArea, KindsOfNamesThatComeToTheSameOwnPartReadApart) {
    const auto workstations = [](int count) {
        QStringList names;
        for (int i = 1; i <= count; ++i) names << QStringLiteral("Workstation number %1 by the window").arg(i);
        return names;
    };
    const auto shownTexts = [this] {
        QStringList texts;
        for (int i = 1; i <= 150; ++i) texts << tile(i)->lblName->shownText();
        return texts;
    };
    QStringList downstairs;
    for (int i = 1; i <= 50; ++i) downstairs << QStringLiteral("Downstairs seat %1 at the back").arg(i);
    for (const int size : {1, 2}) {
        SCOPED_TRACE(size);
        conConstRecord.srvGuiDispWksnNameInCompactView = static_cast<qint16>(size == 2);
        knowPlaces(workstations(100) + downstairs);
        places(150, size);
        tick();
        const QStringList texts = shownTexts();
        for (int i = 1; i <= 150; ++i) {
            const TileNameLabel* label = tile(i)->lblName;
            EXPECT_LE(QFontMetrics(label->shownFont()).horizontalAdvance(label->shownText()), label->contentsRect().width()) << i;
        }
        EXPECT_EQ(QSet<QString>(texts.cbegin(), texts.cend()).size(), 150);

        // One place of the other kind; a second one comes and goes by a rename.
        knowPlaces(workstations(149) << QStringLiteral("Downstairs seat 200 at the back"));
        places(150, size);
        tick();
        const int renamed = 5;
        const QString own = colKnownWorkstations.at(renamed)->WorkstationName;
        for (const QString& name : {QStringLiteral("Downstairs seat 7 at the back"), own}) {
            SCOPED_TRACE(name.toStdString());
            const QStringList before = shownTexts();
            colKnownWorkstations.at(renamed)->WorkstationName = name;
            tick();
            const QStringList after = shownTexts();
            for (int i = 1; i <= 150; ++i)
                if (i != renamed && tile(i)->lblName->text().startsWith(QStringLiteral("Workstation")))
                    EXPECT_EQ(after[i - 1], before[i - 1]) << i;
            EXPECT_EQ(QSet<QString>(after.cbegin(), after.cend()).size(), 150);
        }
    }
    conConstRecord.srvGuiDispWksnNameInCompactView = 0;
}

// A compact tile with the names has room for some five characters at the
// least size: an own part that fits there shows whole (Qt's elision cut
// "…door" to "……r", which the advance let fit), and one elided between its
// marks keeps its start where nothing of the start would stay ("………" on all
// three tiles of the first case).
TEST_F(TileArea, AnOwnPartInACompactTileShowsWhatItsNameHasOfItsOwn) {
    struct Case {
        const char* what;
        QStringList names, shown;  // by name
    };
    const Case cases[] = {
        {"elided to nothing but its marks",
         {"Gaming station Alpha by the window", "Gaming station ALPHA by the window", "Gaming station alpha by the window"},
         {"\u2026Alp\u2026", "\u2026ALP\u2026", "\u2026alp\u2026"}},
        {"fitting by its advance", {"PC 10 by the door", "PC 10 by the door and the big window"}, {"\u2026door", "\u2026d\u2026w"}},
    };
    conConstRecord.srvGuiDispWksnNameInCompactView = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        knowPlaces(c.names);
        places(static_cast<int>(c.names.size()), 2);
        tick();
        QMap<QString, QString> shown, expected;
        for (int i = 0; i < c.names.size(); ++i) expected.insert(c.names[i], c.shown[i]);
        for (int i = 1; i <= c.names.size(); ++i) {
            const TileNameLabel* label = tile(i)->lblName;
            shown.insert(label->text(), label->shownText());
            EXPECT_GE(label->shownFont().pointSizeF(), TileNameLabel::kLeastPointSize);
            EXPECT_LE(QFontMetrics(label->shownFont()).horizontalAdvance(label->shownText()), label->contentsRect().width()) << i;
        }
        EXPECT_EQ(shown, expected);
    }
    conConstRecord.srvGuiDispWksnNameInCompactView = 0;
}

// Names apart only in letter case read apart in every mix of kinds, in
// normal tiles and in compact tiles with the names, whichever kind comes
// first. Beside a kind whose own parts come to the same ("…Alpha…"), the
// kind that keeps its start showed what tells its names apart by its end
// alone: "Gaming seat alpha…" and "Gaming seat Alpha…" both read "G…ha…"
// in a compact tile. Names that share their end keep where they differ: an
// own part that is the name's start ("Counterside…") kept its first
// character and its end, which the other name shares letter for letter
// ("C…de…" on both tiles).
TEST_F(TileArea, NamesApartOnlyInCaseOrSharingTheirEndReadApart) {
    const QStringList seats = {"Seat by the Alpha long glass window", "Seat by the Bravo long glass window",
                               "Seat by the Charlie long glass window"};
    const QStringList gaming = {"Gaming seat alpha beside counter", "Gaming seat Alpha beside counter",
                                "Gaming seat ALPHA beside counter"};
    const QStringList cases[] = {
        seats + gaming,
        gaming + seats,
        {"Counterside seat by the stairs", "Centerside seat by the stairs"},
        {"Counterside seat by the stairs", "Centerside seat by the stairs", "Desk 12 seat by the stairs"},
        {"Alphaside seat by the stairs", "Betaside seat by the stairs", "Gammaside seat by the stairs"},
    };
    for (const QStringList& names : cases) {
        for (const int size : {1, 2}) {
            SCOPED_TRACE(names.join(u',').toStdString() + ", size " + std::to_string(size));
            conConstRecord.srvGuiDispWksnNameInCompactView = static_cast<qint16>(size == 2);
            // The known list keeps its places in name order: named so first,
            // the places take the names in this order.
            QStringList placeholders;
            for (int i = 1; i <= names.size(); ++i) placeholders << QStringLiteral("P%1").arg(i);
            knowPlaces(placeholders);
            places(static_cast<int>(names.size()), size);
            for (int i = 1; i <= names.size(); ++i) colKnownWorkstations.at(i)->WorkstationName = names[i - 1];
            tick();
            QStringList shown;
            for (int i = 1; i <= names.size(); ++i) {
                const TileNameLabel* label = tile(i)->lblName;
                ASSERT_EQ(label->text(), names[i - 1]);
                shown << label->shownText();
                EXPECT_GE(label->shownFont().pointSizeF(), TileNameLabel::kLeastPointSize);
                EXPECT_LE(QFontMetrics(label->shownFont()).horizontalAdvance(label->shownText()), label->contentsRect().width()) << i;
            }
            EXPECT_EQ(QSet<QString>(shown.cbegin(), shown.cend()).size(), names.size()) << shown.join(u' ').toStdString();
        }
    }
    conConstRecord.srvGuiDispWksnNameInCompactView = 0;
}

TEST_F(TileArea, OutsideNamesShowAsTheyStand) {
    places(1);
    auto w = station(1);
    send(*w, msg(protocol::in::WorkstationName, {QStringLiteral("Tom & <b>Jerry</b>")}));
    tick();
    EXPECT_EQ(startItems[1]->text(), QStringLiteral("On Tom && <b>Jerry</b>"));
    EXPECT_EQ(tile(1)->lblName->text(), QStringLiteral("Tom & <b>Jerry</b>"));
    EXPECT_EQ(tile(1)->lblName->textFormat(), Qt::PlainText);
}

TEST_F(TileArea, MorePlacesThanTilesWaitForTheRebuildInsteadOfStoppingTheRefresh) {
    places(2);
    lngWorkstationCount = 3;  // raised by the options, the area not rebuilt yet
    std::vector<std::unique_ptr<FakeWorkstation>> ws;
    for (int i = 1; i <= 3; ++i) ws.push_back(station(i));
    ASSERT_EQ(colKnownWorkstations.count(), 3);
    EXPECT_NO_THROW(tick());
    EXPECT_EQ(tile(2)->Caption(), QStringLiteral("PC-2"));
    places(3);
    tick();
    EXPECT_EQ(tile(3)->Caption(), QStringLiteral("PC-3"));
}

// A screen reader met each tile as an unnamed filler holding three unnamed
// pictures and two labels, every one of them "showing", also scrolled out of
// view. The tile area is a list, each tile one item of it named for its
// workstation and its state, selected as the tile is, showing only in view.
// A compact tile says what it shows ("PC 1") before the whole name: it said
// "PC-1" alone beside the "PC 1" a colleague reads; a place without a
// workstation says its number: they all read "ไม่พบ" alone. A reader's
// press chooses a tile as a click does.
TEST_F(TileArea, AScreenReaderReadsEachTileAsANamedItemOfTheTileListShowingOnlyInView) {
    for (const int size : {1, 2}) {
        SCOPED_TRACE(size);
        places(24, size);
        auto a = station(1);
        report(*a, 2);
        tick();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page.fraWksn);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->role(), QAccessible::List);
        EXPECT_EQ(list->text(QAccessible::Name), res(10589));
        ASSERT_EQ(list->childCount(), 24);
        QAccessibleInterface* first = list->child(0);
        EXPECT_EQ(first->object(), tile(1));
        EXPECT_EQ(first->role(), QAccessible::ListItem);
        // The name shown, the whole name where it differs, and the long
        // state, also where a compact tile shows "Avail".
        const QString shown = size == 1 ? QString() : QStringLiteral("PC 1, ");
        EXPECT_EQ(first->text(QAccessible::Name), shown + QStringLiteral("PC-1, ") + res(10173));
        EXPECT_EQ(first->text(QAccessible::Description), tile(1)->ComputerName());
        EXPECT_EQ(first->childCount(), 0);
        QSet<QString> names;
        for (int i = 1; i < 24; ++i) {
            SCOPED_TRACE(i + 1);
            const QString name = list->child(i)->text(QAccessible::Name);
            EXPECT_EQ(name, QStringLiteral("PC %1, ").arg(i + 1) + res(10171));  // a place without a workstation
            names << name;
        }
        EXPECT_EQ(names.size(), 23);
        ASSERT_TRUE(list->child(2)->actionInterface());
        list->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(tile(3)->Active());

        const auto state = [this](int i) { return QAccessible::queryAccessibleInterface(tile(i))->state(); };
        for (int i : {1, 2}) {
            EXPECT_TRUE(state(i).selectable);
            EXPECT_TRUE(state(i).focusable);
        }
        console->ucWorkstations_Click(2);
        EXPECT_TRUE(state(2).selected);
        EXPECT_FALSE(state(1).selected);
        console->fraWksnConsole_Click();  // the console: no tile selected
        EXPECT_FALSE(state(2).selected);

        // In view: the first rows; the last row once scrolled to the end.
        page.fsbWksn->setValue(0);
        EXPECT_FALSE(state(1).offscreen || state(1).invisible);
        EXPECT_TRUE(state(24).offscreen && state(24).invisible);
        page.fsbWksn->setValue(page.fsbWksn->maximum());
        EXPECT_FALSE(state(24).offscreen || state(24).invisible);
        EXPECT_TRUE(state(1).offscreen && state(1).invisible);
        page.fsbWksn->setValue(0);
        a->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; }));
    }
}

// The previous and next tile commands (Shift+F2, F2) move the selection:
// the reader is told, and the focus goes along to the tile now selected.
TEST_F(TileArea, MovingTheSelectionByTheKeyboardIsToldAndTakesTheFocusAlong) {
    places(3);
    console->ucWorkstations_Click(1);
    tile(1)->setFocus();
    ToldNotices notices;
    page.mnuWksnShowNext->trigger();
    EXPECT_TRUE(tile(2)->Active());
    EXPECT_TRUE(notices.told().contains(std::pair(QAccessible::Selection, static_cast<QObject*>(tile(2)))));
    EXPECT_TRUE(notices.told().contains(std::pair(QAccessible::StateChanged, static_cast<QObject*>(tile(1)))));
    EXPECT_EQ(window->focusWidget(), tile(2));
    notices.take();
    page.mnuWksnShowPrev->trigger();
    page.mnuWksnShowPrev->trigger();
    EXPECT_TRUE(tile(3)->Active());
    EXPECT_TRUE(notices.told().contains(std::pair(QAccessible::Selection, static_cast<QObject*>(tile(3)))));
    EXPECT_EQ(window->focusWidget(), tile(3));
    // A tile selected again tells nothing new.
    notices.take();
    console->ucWorkstations_Click(3);
    EXPECT_TRUE(notices.told().isEmpty());
}

// The tile list's arrow keys did nothing, and a reader could not ask the list
// which tile is selected. Down and Right move the selection as F2 does, Up
// and Left as Shift+F2, the focus along; the list tells its selected item;
// Tab reaches the list once, at the selected tile (tile 1 with none).
TEST_F(TileArea, TheArrowKeysMoveTheSelectionAndTheListTellsWhichTileIsSelected) {
    places(3);
    window->show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page.fraWksn);
    ASSERT_TRUE(list->tableInterface());
    const auto selected = [list] {
        QStringList names;
        for (QAccessibleInterface* cell : list->tableInterface()->selectedCells()) names << cell->text(QAccessible::Name);
        return names;
    };
    const auto tabStops = [this] {
        QList<int> stops;
        for (int i = 1; i <= 3; ++i)
            if (tile(i)->focusPolicy() & Qt::TabFocus) stops << i;
        return stops;
    };
    console->fraWksnConsole_Click();
    EXPECT_EQ(list->tableInterface()->selectedRowCount(), 0);
    EXPECT_EQ(tabStops(), QList<int>{1});

    console->ucWorkstations_Click(1);
    tile(1)->setFocus();
    struct Step {
        Qt::Key key;
        int selected;
    };
    const Step steps[] = {{Qt::Key_Down, 2}, {Qt::Key_Right, 3}, {Qt::Key_Down, 1}, {Qt::Key_Up, 3}, {Qt::Key_Left, 2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        QTest::keyClick(window->focusWidget(), step.key);
        EXPECT_TRUE(tile(step.selected)->Active());
        EXPECT_EQ(window->focusWidget(), tile(step.selected));
        EXPECT_EQ(list->tableInterface()->selectedRows(), QList<int>{step.selected - 1});
        EXPECT_TRUE(list->tableInterface()->isRowSelected(step.selected - 1));
        EXPECT_EQ(selected(), QStringList{QAccessible::queryAccessibleInterface(tile(step.selected))->text(QAccessible::Name)});
        EXPECT_EQ(tabStops(), QList<int>{step.selected});
    }
    QAccessibleInterface* cell = list->tableInterface()->cellAt(1, 0);
    ASSERT_TRUE(cell && cell->tableCellInterface());
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 1);
    EXPECT_TRUE(cell->tableCellInterface()->isSelected());
}

// A workstation told to close because its account is empty (another used it
// up) went from in use to available with no word anywhere but the log file.
// Its tile and the status bar say why, through the state change the close
// brings, until it takes a session again.
TEST_F(TileArea, AWorkstationToldToCloseForAnEmptyAccountIsSaidSoOnItsTileAndInTheStatusBar) {
    places(2);
    auto a = station(1);
    report(*a, 6, 2);
    tick();
    const QString key = tile(1)->ConnectionIndex();
    const auto said = [&] {
        const auto n = colStatusBarMessages.item(key);
        return n ? n->Text : QString();
    };
    EXPECT_EQ(said(), QString());

    ASSERT_TRUE(record(1));
    record(1)->Counted.ToldEmpty = true;  // what the booking leaves when it tells it to close
    tick();
    EXPECT_EQ(tile(1)->StateText(), res(10174) + QStringLiteral(" - ") + res(11120));
    EXPECT_EQ(said(), QStringLiteral("PC-1 - ") + res(11120));
    const auto told = colStatusBarMessages.item(key);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->ImageIndex, 3);
    EXPECT_EQ(tile(1)->StatusGUI(), 3);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(tile(1))->text(QAccessible::Name),
              QStringLiteral("PC-1, ") + res(10174) + QStringLiteral(" - ") + res(11120));

    report(*a, 2);  // it closed
    tick();
    EXPECT_EQ(tile(1)->StateText(), res(10173) + QStringLiteral(" - ") + res(11120));
    EXPECT_EQ(said(), QStringLiteral("PC-1 - ") + res(11120));
    tick();
    EXPECT_EQ(said(), QStringLiteral("PC-1 - ") + res(11120));

    // A new session: nothing more said.
    record(1)->Counted.ToldEmpty = false;
    report(*a, 6, 2);
    tick();
    EXPECT_EQ(tile(1)->StateText(), res(10174));
    EXPECT_EQ(said(), QString());
    EXPECT_EQ(tile(1)->StatusGUI(), 1);
}

// The tile list's Home, End, Page Up and Page Down did nothing. Home and End
// select the first and the last tile, the page keys move by the tiles in
// view and stop at the ends; the selected tile scrolls into view and takes
// the focus, as with the arrows.
TEST_F(TileArea, HomeEndAndThePageKeysMoveTheSelectionWithinTheList) {
    places(30);
    twips::setHeight(fraFunctions1, twips::top(page.fraWksnContainer) + 4 * (615 + 60));
    console->subResizeWorkstations();
    window->show();
    console->ucWorkstations_Click(1);
    tile(1)->setFocus();
    const auto press = [this](Qt::Key key) {
        QTest::keyClick(window->focusWidget(), key);
        const int selected = console->selectedTile();
        EXPECT_EQ(window->focusWidget(), tile(selected)) << key;
        EXPECT_TRUE(tileaccessible::inView(tile(selected))) << key;
        return selected;
    };
    const int page1 = press(Qt::Key_PageDown);
    EXPECT_GT(page1, 2);
    const int page2 = press(Qt::Key_PageDown);
    EXPECT_EQ(page2 - page1, page1 - 1);  // a page a press
    EXPECT_EQ(press(Qt::Key_PageUp), page1);
    EXPECT_EQ(press(Qt::Key_End), 30);
    EXPECT_EQ(press(Qt::Key_PageDown), 30);  // no wrap at the end
    EXPECT_EQ(press(Qt::Key_Home), 1);
    EXPECT_EQ(press(Qt::Key_PageUp), 1);
    EXPECT_EQ(press(Qt::Key_Up), 30);  // the arrows wrap, as F2 and Shift+F2 do
}

// A right press on a tile selects it and opens the workstation menu; the
// Menu key and Shift+F10 on the tile that has the focus opened nothing. They
// now do what the right press does, the menu under the tile and its first
// item active (a reader says it, Enter takes it); a place that no workstation
// has taken opens nothing, as with the mouse.
TEST_F(TileArea, TheMenuKeyAndShiftF10OpenTheTilesMenuAsARightPressDoes) {
    knowPlaces({QStringLiteral("PC-1"), QStringLiteral("PC-2")});
    places(3);
    window->show();
    QMenu* menu = page.mnuWksnDropDown;
    struct Way {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Way& way : {Way{Qt::Key_Menu, Qt::NoModifier}, Way{Qt::Key_F10, Qt::ShiftModifier}}) {
        SCOPED_TRACE(way.key);
        console->fraWksnConsole_Click();  // the console selected, the focus on tile 1
        tile(1)->setFocus();
        ASSERT_FALSE(tile(1)->Active());
        QTest::keyClick(tile(1), way.key, way.modifiers);
        ASSERT_TRUE(menu->isVisible());
        EXPECT_TRUE(tile(1)->Active());
        EXPECT_EQ(menu->geometry().topLeft(), tile(1)->mapToGlobal(QPoint(0, tile(1)->height())));
        QAction* first = nullptr;  // the first item the operator can choose
        for (QAction* item : menu->actions())
            if (!first && item->isVisible() && item->isEnabled() && !item->isSeparator()) first = item;
        ASSERT_TRUE(first);
        EXPECT_EQ(menu->activeAction(), first);
        menu->hide();
        // No modifiers but Shift with F10, no other key.
        QTest::keyClick(tile(1), Qt::Key_F10);
        QTest::keyClick(tile(1), Qt::Key_Menu, Qt::ControlModifier);
        EXPECT_FALSE(menu->isVisible());
    }
    // The platform's own context-menu event made by the Menu key.
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(2, 2), tile(2)->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(tile(2), &byKey);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(tile(2)->Active());
    menu->hide();
    console->ucWorkstations_Click(2);
    QTest::keyClick(tile(3), Qt::Key_Menu);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(tile(2)->Active());
}

// The tile's menu opened by the keyboard and closed by Escape: the focus is
// back on the tile, and the reader, last on the menu's item, is told so.
// Before, it was told nothing.
TEST_F(TileArea, TheTilesMenuClosedByEscapeTellsAReaderTheFocusIsBackOnTheTile) {
    knowPlaces({QStringLiteral("PC-1")});
    places(2);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QMenu* menu = page.mnuWksnDropDown;
    tile(1)->setFocus();
    QTest::keyClick(tile(1), Qt::Key_Menu);
    ASSERT_TRUE(menu->isVisible());
    ToldNotices reader;
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_FALSE(menu->isVisible());
    EXPECT_TRUE(tile(1)->hasFocus());
    EXPECT_EQ(reader.told(), (QList<ToldNotices::Told>{{QAccessible::Focus, tile(1)}}));
}

// The group console chosen while the list is scrolled away from its first
// tile. Tab into the list chose tile 1 and put the tile's panel in the place
// of the console's nine commands and its option, which Tab forward then
// never reached (only Shift+Tab did). Tab lands on tile 1, brought into view,
// and chooses nothing; the next Tabs reach the console's commands and its
// option, after the tile list as the page is read. Down from the tile
// chooses the one after it, as in any list; Space chooses the tile itself,
// as a click does.
TEST_F(TileArea, TabReachesTheTileListThenTheGroupConsolesCommandsAndChoosesNothing) {
    taborder::install();  // as the program runs: Tab in reading order
    places(24);
    window->resize(800, 500);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    console->ucWorkstations_Click(24);  // the list scrolled to its end
    console->fraWksnConsole_Click();
    // Some workstations chosen: all nine commands are on.
    page.optConsoleWorkstationsSome->setChecked(true);
    page.cmdConsoleButtons[8]->setEnabled(true);
    QApplication::processEvents();
    tabs->setFocus();
    ASSERT_TRUE(tabTo(window.get(), tile(1))) << "no tile is a Tab stop";
    QApplication::processEvents();
    EXPECT_TRUE(tileaccessible::inView(tile(1))) << "the focus is on a tile scrolled out of view";
    EXPECT_FALSE(console->anyActiveTile()) << "Tab chose a tile";
    QList<QWidget*> after;  // the stops after the tile list, up to the page's tabs
    for (int press = 0; press < 40; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == tabs || after.contains(QApplication::focusWidget())) break;
        after << QApplication::focusWidget();
    }
    EXPECT_FALSE(console->anyActiveTile());
    EXPECT_TRUE(page.fraWksnConsoleControls->isVisible());
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(after.count(page.cmdConsoleButtons[i]), 1) << "console button " << i;
    EXPECT_EQ(after.count(page.optConsoleWorkstationsSome), 1) << "the option chosen";

    tile(1)->setFocus();
    QTest::keyClick(tile(1), Qt::Key_Down);
    EXPECT_TRUE(tile(2)->Active()) << "Down did not go on to the next tile";
    EXPECT_EQ(QApplication::focusWidget(), tile(2));
    console->fraWksnConsole_Click();
    tile(1)->setFocus();
    QTest::keyClick(tile(1), Qt::Key_Space);
    EXPECT_TRUE(tile(1)->Active()) << "Space did not choose the tile as a click does";
}

// A change of the tile size (the menu) or any other rebuild of the tiles
// (the options' Save) destroyed the focused tile and left the focus on
// nothing: Down did nothing and a reader heard nothing. The focus is on the
// chosen tile, or tile 1 with the group console chosen, in view; a reader
// hears it, also when tile 1 keeps the focus through the rebuild; and the
// keys go on from it.
TEST_F(TileArea, TheFocusSurvivesARebuildOnTheChosenTileInView) {
    places(150);
    window->resize(1024, 768);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct Case {
        const char* rebuild;
        int chosen;  // 0: the group console
        std::function<void()> run;
    };
    const auto size = [this](int mode) { return [this, mode] { page.mnuWksnSize[mode]->trigger(); }; };
    const Case cases[] = {
        {"compact", 137, size(2)},
        {"normal", 137, size(1)},
        {"the options' Save", 150, [this] { console->subInitWorkstations(); }},
        {"the same size, tile 1 keeping the focus", 1, size(1)},
        {"compact, the group console chosen", 0, size(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rebuild);
        if (c.chosen > 0) console->ucWorkstations_Click(c.chosen);
        else console->fraWksnConsole_Click();
        const int on = std::max(1, c.chosen);
        tile(on)->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(tile(on)->hasFocus());
        ToldNotices reader;
        c.run();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), tile(on));
        EXPECT_TRUE(tileaccessible::inView(tile(on))) << "the focus is on a tile out of view";
        EXPECT_TRUE(reader.take().contains({QAccessible::Focus, tile(on)})) << "a reader heard nothing";
        EXPECT_EQ(console->anyActiveTile(), c.chosen > 0);
        const int next = on == 150 ? 1 : on + 1;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_TRUE(tile(next)->Active()) << "Down did not go on from the tile";
        EXPECT_EQ(QApplication::focusWidget(), tile(next));
    }
    page.mnuWksnSize[1]->trigger();
}

// A reader is told of a rebuilt tile list once it is built: that the list
// is new, then where the focus is, when it is on a tile. Told of every
// widget as the tiles were made, chosen and filled, some two thousand
// notices at 150 places, a reader held the window three seconds, its focus
// on a tile destroyed meanwhile.
TEST_F(TileArea, ARebuildTellsAReaderOfTheNewListOnceItIsBuilt) {
    places(150);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    console->ucWorkstations_Click(137);
    QLineEdit elsewhere(window.get());
    elsewhere.show();
    for (const bool onTile : {true, false}) {
        SCOPED_TRACE(onTile ? "the focus on the tile" : "the focus elsewhere");
        QWidget* focus = onTile ? static_cast<QWidget*>(tile(137)) : &elsewhere;
        focus->setFocus();
        ASSERT_TRUE(focus->hasFocus());
        ToldNotices reader;
        page.mnuWksnSize[onTile ? 2 : 1]->trigger();
        QApplication::processEvents();
        QList<ToldNotices::Told> expected{{QAccessible::ObjectReorder, page.fraWksn}};
        if (onTile) expected.append({QAccessible::Focus, tile(137)});
        EXPECT_EQ(reader.take(), expected);
    }
}

namespace {
// A screen reader on the tiles: every notice the program gives it and every
// focus Qt gives a tile (which Qt tells a reader itself), each with the name
// the tile says at that moment.
class TileReader : public QObject {
public:
    struct Heard {
        QAccessible::Event kind;
        QPointer<QObject> tile;
        QString name;
    };
    TileReader() {
        current() = this;
        readernotices::sink() = &TileReader::told;
        qApp->installEventFilter(this);
    }
    ~TileReader() override {
        qApp->removeEventFilter(this);
        readernotices::sink() = &QAccessible::updateAccessibility;
        current() = nullptr;
    }
    QList<Heard> heard;
    // What it says of the tile now: the name read when the focus came to it
    // or when a change of its name was told, whichever was last.
    QString says(const QObject* tile) const {
        QString name;
        for (const Heard& h : heard)
            if (h.tile == tile && (h.kind == QAccessible::Focus || h.kind == QAccessible::NameChanged)) name = h.name;
        return name;
    }
    // The notices of `tile`, as "focus NAME", "name NAME", "selection NAME" or "state NAME".
    QStringList of(const QObject* tile) const {
        QStringList out;
        for (const Heard& h : heard) {
            if (h.tile != tile) continue;
            const char* kind = h.kind == QAccessible::Focus         ? "focus"
                               : h.kind == QAccessible::NameChanged ? "name"
                               : h.kind == QAccessible::Selection   ? "selection"
                                                                    : "state";
            out << QLatin1String(kind) + u' ' + h.name;
        }
        return out;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) hear(QAccessible::Focus, watched);
        return false;
    }

private:
    static TileReader*& current() {
        static TileReader* reader = nullptr;
        return reader;
    }
    static void told(QAccessibleEvent* event) {
        if (current()) current()->hear(event->type(), event->object());
    }
    void hear(QAccessible::Event kind, QObject* object) {
        auto* tile = qobject_cast<ucWorkstation*>(object);
        if (tile) heard << Heard{kind, tile, QAccessible::queryAccessibleInterface(tile)->text(QAccessible::Name)};
    }
};

// The known workstations "PC-1" to "PC-n", each with the adapter address
// it connects with (placeMac); the places take them in order of name.
void knowNumberedPlaces(int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i) names << QStringLiteral("PC-%1").arg(i);
    knowPlaces(names);
}
QString placeMac(int number) { return QStringLiteral("03000000%1").arg(number, 4, 16, QLatin1Char('0')); }
}  // namespace

// After a change of the tile size the focus was put on the chosen tile before
// the tiles were filled again (the refresh came up to half a second later):
// a reader was told "ไม่พบ" for a workstation in use and never its name, and
// the selection was told of tiles not yet filled. Every notice of a tile now
// says what the tile shows once it holds its workstation.
TEST_F(TileArea, AReaderHearsTheChosenWorkstationAfterTheTileSizeChanges) {
    window->resize(1024, 768);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct Case {
        int places, chosen;
    };
    for (const Case c : {Case{20, 7}, Case{20, 1}, Case{150, 137}}) {
        SCOPED_TRACE(QStringLiteral("tile %1 of %2").arg(c.chosen).arg(c.places).toStdString());
        knowNumberedPlaces(c.places);
        places(c.places);
        // The workstations of place 1 and of the chosen place in use (the
        // places are in the order of their names), the others known and off.
        const auto nameAt = [](int place) { return colKnownWorkstations.at(place)->WorkstationName; };
        const QSet<int> inUse{1, c.chosen};
        std::vector<std::unique_ptr<FakeWorkstation>> running;
        for (int place : inUse) {
            const int number = nameAt(place).mid(3).toInt();
            running.push_back(station(number, placeMac(number)));
            report(*running.back(), 6);
        }
        tick();
        console->ucWorkstations_Click(c.chosen);
        tile(c.chosen)->setFocus(Qt::TabFocusReason);
        // What a tile says: what its name shows, the whole name where the
        // compact tile shows its number, and the long state.
        const auto says = [&](int place, int size) {
            const QString shown = size == 2 ? QStringLiteral("PC %1, ").arg(place) : QString();
            return shown + nameAt(place) + QStringLiteral(", ") + res(inUse.contains(place) ? 10174 : 10171);
        };
        for (const int size : {2, 1}) {
            SCOPED_TRACE(size);
            TileReader reader;
            page.mnuWksnSize[size]->trigger();
            QApplication::processEvents();
            tick();  // the next refresh
            QApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), tile(c.chosen));
            EXPECT_EQ(reader.says(tile(c.chosen)), says(c.chosen, size));
            for (int place = 1; place <= c.places; ++place)
                for (const QString& notice : reader.of(tile(place)))
                    EXPECT_TRUE(notice.endsWith(u' ' + says(place, size))) << notice.toStdString() << " on tile " << place;
        }
        running.clear();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; }));
    }
}

// A reader on a tile heard its name when the focus came, and nothing when
// the workstation's state changed under it. The tile that has the focus tells
// a change of its name once per change; the others, and a refresh that
// changes nothing, tell nothing.
TEST_F(TileArea, TheFocusedTileTellsAReaderWhenWhatItSaysChanges) {
    places(3);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto a = station(1);
    auto b = station(2);
    report(*a, 2);
    report(*b, 2);
    tick();
    console->ucWorkstations_Click(1);
    tile(1)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();

    TileReader reader;
    report(*a, 6);
    report(*b, 6);
    tick();
    QApplication::processEvents();
    EXPECT_EQ(reader.of(tile(1)), QStringList{QStringLiteral("name PC-1, ") + res(10174)});
    EXPECT_TRUE(reader.of(tile(2)).isEmpty());
    tick();
    QApplication::processEvents();
    EXPECT_EQ(reader.heard.size(), 1) << "a refresh that changed nothing told something";
    // The workstation gone: the place says so.
    a->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    tick();
    QApplication::processEvents();
    EXPECT_EQ(reader.says(tile(1)), QStringLiteral("PC-1, ") + res(10171));
}

// The options' Save chooses tile 1 (the main window's own selection after
// it) while the keyboard was on the tile chosen before: the panel, the menus
// and the commands acted on tile 1 and a reader said the other, at 150
// places out of view. A tile chosen by the program takes the focus along
// from another tile; a focus elsewhere stays.
TEST_F(TileArea, ATileChosenWhileTheFocusIsOnAnotherTakesTheFocusAlong) {
    knowNumberedPlaces(150);
    places(150);
    window->resize(1024, 768);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    console->ucWorkstations_Click(137);
    tile(137)->setFocus(Qt::TabFocusReason);
    // The options' Save: the rebuild, then tile 1.
    console->subInitWorkstations();
    console->ucWorkstations_Click(1);
    QApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), tile(1)->objectName());
    EXPECT_TRUE(tileaccessible::inView(tile(1)));
    EXPECT_EQ(objSelectedWorkstation->WorkstationName, QStringLiteral("PC-1"));

    tabs->setFocus();
    console->ucWorkstations_Click(2);
    EXPECT_EQ(QApplication::focusWidget(), tabs);
}
