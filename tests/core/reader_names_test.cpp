// The names the windows' controls get for a screen reader from the texts
// around them, as the windows' localisation sets them.
#include "core/reader_names.h"
#include "support/temp_env.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace modGlobalFunctions;

namespace {
QString spoken(QWidget* control) { return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name); }

// A control of a window placed by rectangles.
QWidget* placed(QWidget& window, QWidget* w, int x, int y, int width, int height) {
    w->setParent(&window);
    w->setGeometry(x, y, width, height);
    return w;
}

// A titled frame of check boxes and boxes, as the option pages build them.
struct Frame {
    QFrame* box;
    QLabel* title;
    QCheckBox* check;
    QGridLayout* grid;
    Frame(QWidget* window, QBoxLayout* into, const QString& caption, const QString& option) {
        box = new QFrame(window);
        auto* v = new QVBoxLayout(box);
        title = new QLabel(caption, box);
        v->addWidget(title);
        grid = new QGridLayout;
        v->addLayout(grid);
        check = new QCheckBox(option, box);
        grid->addWidget(check, 0, 0, 1, 2);
        subSetGroupTitle(box, title);
        into->addWidget(box);
    }
};
}  // namespace

TEST(ReaderNames, ABoxIsNamedAfterTheLabelBeforeItAndFollowsItsTextFromOneLocalisationToTheNext) {
    TempEnv env;
    QWidget window;
    auto* grid = new QGridLayout(&window);
    auto* caption = new QLabel(QStringLiteral("&Login:"), &window);
    auto* login = new QLineEdit(&window);
    grid->addWidget(caption, 0, 0);
    // The box shares its cell with a picture button, in a row of its own.
    auto* row = new QHBoxLayout;
    row->addWidget(login);
    auto* generate = new QPushButton(&window);
    generate->setToolTip(QStringLiteral("New login"));
    row->addWidget(generate);
    grid->addLayout(row, 0, 1);
    auto* named = new QLineEdit(&window);  // named by the window itself
    named->setAccessibleName(QStringLiteral("kept"));
    grid->addWidget(new QLabel(QStringLiteral("Other:"), &window), 1, 0);
    grid->addWidget(named, 1, 1);
    auto* loose = new QLineEdit(&window);  // nothing beside it, nothing to say
    grid->addWidget(loose, 2, 1);

    subNameControls(&window);
    EXPECT_EQ(spoken(login), QStringLiteral("Login"));
    EXPECT_EQ(spoken(generate), QStringLiteral("New login"));
    EXPECT_EQ(spoken(named), QStringLiteral("kept"));
    EXPECT_EQ(spoken(loose), QString());

    caption->setText(QStringLiteral("ชื่อผู้ใช้:"));
    generate->setToolTip(QStringLiteral("สร้างใหม่"));
    subNameControls(&window);
    EXPECT_EQ(spoken(login), QStringLiteral("ชื่อผู้ใช้"));
    EXPECT_EQ(spoken(generate), QStringLiteral("สร้างใหม่"));
    EXPECT_EQ(spoken(named), QStringLiteral("kept"));
}

// Two options with one caption in two frames said the same: each says its
// frame too, and keeps saying it after the texts change.
TEST(ReaderNames, ControlsSayingOneNameSayTheGroupTheyStandIn) {
    TempEnv env;
    QWidget window;
    auto* v = new QVBoxLayout(&window);
    Frame cards(&window, v, QStringLiteral("Cards"), QStringLiteral("Delete expired accounts at start-up"));
    Frame members(&window, v, QStringLiteral("Members:"), QStringLiteral("Delete expired accounts at start-up"));
    // Without a group, what stands before each tells them apart.
    auto* row = new QGridLayout;
    v->addLayout(row);
    auto* first = new QLineEdit(&window), *second = new QLineEdit(&window);
    auto* browseFirst = new QPushButton(QStringLiteral("..."), &window), *browseSecond = new QPushButton(QStringLiteral("..."), &window);
    row->addWidget(new QLabel(QStringLiteral("List file:"), &window), 0, 0);
    row->addWidget(first, 0, 1);
    row->addWidget(browseFirst, 0, 2);
    row->addWidget(new QLabel(QStringLiteral("Template:"), &window), 1, 0);
    row->addWidget(second, 1, 1);
    row->addWidget(browseSecond, 1, 2);

    subNameControls(&window);
    EXPECT_EQ(spoken(cards.check), QStringLiteral("Delete expired accounts at start-up (Cards)"));
    EXPECT_EQ(spoken(members.check), QStringLiteral("Delete expired accounts at start-up (Members)"));
    EXPECT_EQ(spoken(browseFirst), QStringLiteral("... (List file)"));
    EXPECT_EQ(spoken(browseSecond), QStringLiteral("... (Template)"));

    cards.check->setText(QStringLiteral("ลบ"));
    members.check->setText(QStringLiteral("ลบ"));
    cards.title->setText(QStringLiteral("คูปอง"));
    subNameControls(&window);
    EXPECT_EQ(spoken(cards.check), QStringLiteral("ลบ (คูปอง)"));
    EXPECT_EQ(spoken(members.check), QStringLiteral("ลบ (Members)"));
    members.check->setText(QStringLiteral("Keep"));
    subNameControls(&window);
    EXPECT_EQ(spoken(cards.check), QStringLiteral("ลบ"));  // alone again: its own text
    EXPECT_EQ(spoken(members.check), QStringLiteral("Keep"));
}

// The arrows beside a count say the count's name and their way; the label
// that shows the count never names anything; a combo box gets its label as
// buddy, since it speaks its choice as its name.
TEST(ReaderNames, ArrowsSayWhatTheyStepAndAComboBoxIsLabelledByItsCaption) {
    TempEnv env;
    QWidget window;
    auto* grid = new QGridLayout(&window);
    grid->addWidget(new QLabel(QStringLiteral("Minutes:"), &window), 0, 0);
    auto* count = new QLabel(QStringLiteral("15"), &window);
    subMarkValueLabel(count);
    grid->addWidget(count, 0, 1);
    auto* arrows = new QWidget(&window);
    auto* up = new QToolButton(arrows), *down = new QToolButton(arrows);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    grid->addWidget(arrows, 0, 2);
    auto* kindCaption = new QLabel(QStringLiteral("Kind:"), &window);
    auto* kind = new QComboBox(&window);
    kind->addItems({QStringLiteral("Normal"), QStringLiteral("VIP")});
    grid->addWidget(kindCaption, 1, 0);
    grid->addWidget(kind, 1, 1);

    subNameControls(&window);
    EXPECT_EQ(spoken(up), QStringLiteral("Minutes เพิ่ม"));
    EXPECT_EQ(spoken(down), QStringLiteral("Minutes ลด"));
    EXPECT_EQ(kindCaption->buddy(), kind);
    // A reader hears what the box is for, and its choice as its value (Qt
    // once named it "Normal").
    EXPECT_EQ(spoken(kind), QStringLiteral("Kind"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(kind)->text(QAccessible::Value), QStringLiteral("Normal"));
    kind->setCurrentIndex(1);
    EXPECT_EQ(spoken(kind), QStringLiteral("Kind"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(kind)->text(QAccessible::Value), QStringLiteral("VIP"));
    // The accessibility bus carries no value of a combo box: a reader reads
    // the choice as the box's text (named "Kind", it read no choice at all).
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(kind)->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("VIP"));
    kind->setCurrentIndex(0);
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("Normal"));
}

// A combo box whose interface Qt made before the window named it (a reader
// listening while the window was built) is said by its name all the same.
TEST(ReaderNames, AComboBoxSeenBeforeItsWindowWasNamedIsSaidByItsName) {
    TempEnv env;
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->addWidget(new QLabel(QStringLiteral("State:"), &window));
    auto* state = new QComboBox(&window);
    state->addItems({QStringLiteral("Available"), QStringLiteral("Blocked")});
    row->addWidget(state);
    ASSERT_NE(QAccessible::queryAccessibleInterface(state), nullptr);
    subNameControls(&window);
    EXPECT_EQ(spoken(state), QStringLiteral("State"));
}

// Commands said alike are told apart by their group, never by the check box
// or option that happens to stand before them (a command row once said the
// check box it ends with: "End (Force cnx.)"). A box that belongs to an
// option says its own tip, where it has one, not the option's name.
TEST(ReaderNames, ACheckBoxBesideAControlIsNeitherItsGroupNorTheNameOfABoxWithATip) {
    TempEnv env;
    QWidget window;
    const auto place = [&window](QWidget* w, int x, int y, int width, int height) { return placed(window, w, x, y, width, height); };
    place(new QCheckBox(QStringLiteral("Force")), 0, 0, 60, 20);
    auto* end = place(new QPushButton(QStringLiteral("End")), 70, 0, 60, 20);  // a command hidden where it stood
    auto* endAll = place(new QPushButton(QStringLiteral("End")), 0, 40, 60, 20);
    place(new QCheckBox(QStringLiteral("Log URLs")), 0, 80, 80, 20);
    auto* kept = place(new QComboBox, 90, 80, 80, 20);
    kept->setToolTip(QStringLiteral("Months the URLs are kept"));

    subNameControls(&window);
    EXPECT_EQ(spoken(end), QStringLiteral("End"));
    EXPECT_EQ(spoken(endAll), QStringLiteral("End"));
    EXPECT_EQ(spoken(kept), QStringLiteral("Months the URLs are kept"));
}

// A window placed by rectangles: the label on the control's line, left of
// it and nearer than any other control, else the label just over it.
TEST(ReaderNames, APlacedControlIsNamedAfterTheLabelOnItsLineOrJustOverIt) {
    TempEnv env;
    QWidget window;
    const auto place = [&window](QWidget* w, int x, int y, int width, int height) { return placed(window, w, x, y, width, height); };
    place(new QLabel(QStringLiteral("Owner:")), 0, 0, 60, 20);
    auto* owner = place(new QLineEdit, 70, 0, 100, 20);
    place(new QLabel(QStringLiteral("From:")), 0, 30, 60, 20);
    auto* check = place(new QCheckBox(QStringLiteral("on")), 70, 30, 40, 20);
    auto* after = place(new QLineEdit, 120, 30, 100, 20);  // the check box stands between
    place(new QLabel(QStringLiteral("Chat:")), 0, 60, 60, 16);
    auto* chat = place(new QLineEdit, 0, 78, 200, 20);

    subNameControls(&window);
    EXPECT_EQ(spoken(owner), QStringLiteral("Owner"));
    EXPECT_EQ(spoken(check), QStringLiteral("on"));
    EXPECT_EQ(spoken(after), QStringLiteral("on"));  // the option the box belongs to, said alike
    EXPECT_EQ(spoken(chat), QStringLiteral("Chat"));
}

// Two controls saying one name on two hidden pages (never met together)
// keep it; met together, they are told apart. A picture button says the caption the window gives it, told apart
// by the box it stands by; a button says its tip before the label beside
// it; a spin box after a text box is that box's arrows.
TEST(ReaderNames, AlikeNamesAreToldApartOnlyWhereTheyAreMetTogether) {
    TempEnv env;
    QWidget window;
    auto* v = new QVBoxLayout(&window);
    QWidget* pages[2];
    QPushButton* adds[2];
    for (int i : {0, 1}) {
        pages[i] = new QWidget(&window);
        auto* row = new QHBoxLayout(pages[i]);
        row->addWidget(new QLabel(i == 0 ? QStringLiteral("Tariff:") : QStringLiteral("Goods:"), pages[i]));
        row->addWidget(new QLineEdit(pages[i]));
        adds[i] = new QPushButton(QStringLiteral("Add"), pages[i]);
        row->addWidget(adds[i]);
        v->addWidget(pages[i]);
    }
    // A third page in front: the two are never met together.
    pages[0]->hide();
    pages[1]->hide();
    auto* files = new QHBoxLayout;
    v->addLayout(files);
    files->addWidget(new QLabel(QStringLiteral("Intro:"), &window));
    auto* intro = new QLineEdit(&window);
    files->addWidget(intro);
    auto* browseIntro = new QPushButton(&window);
    subSetReaderCaption(browseIntro, QStringLiteral("Browse"));
    files->addWidget(browseIntro);
    files->addWidget(new QLabel(QStringLiteral("Logo:"), &window));
    files->addWidget(new QLineEdit(&window));
    auto* browseLogo = new QPushButton(&window);
    subSetReaderCaption(browseLogo, QStringLiteral("Browse"));
    files->addWidget(browseLogo);
    auto* history = new QPushButton(&window);  // a picture beside a value's caption
    history->setToolTip(QStringLiteral("Show the history"));
    auto* spin = new QSpinBox(&window);
    files->addWidget(new QLabel(QStringLiteral("Card:"), &window));
    files->addWidget(history);
    files->addWidget(spin);  // after a button: nothing to say it

    subNameControls(&window);
    EXPECT_EQ(spoken(adds[0]), QStringLiteral("Add"));
    EXPECT_EQ(spoken(adds[1]), QStringLiteral("Add"));
    EXPECT_EQ(spoken(browseIntro), QStringLiteral("Browse (Intro)"));
    EXPECT_EQ(spoken(browseLogo), QStringLiteral("Browse (Logo)"));
    EXPECT_EQ(spoken(history), QStringLiteral("Show the history"));
    EXPECT_EQ(spoken(spin), QString());

    pages[0]->show();
    pages[1]->show();
    subNameControls(&window);
    EXPECT_EQ(spoken(adds[0]), QStringLiteral("Add (Tariff)"));
    EXPECT_EQ(spoken(adds[1]), QStringLiteral("Add (Goods)"));

    auto* count = new QLineEdit(&window);
    auto* arrows = new QSpinBox(&window);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Quantity:"), &window));
    row->addWidget(count);
    row->addWidget(arrows);
    v->addLayout(row);
    subNameControls(&window);
    EXPECT_EQ(spoken(arrows), QStringLiteral("Quantity เพิ่ม/ลด"));
}

// A caption alone in its row names the control under it; one with a box
// beside it names that box, never the row of buttons under it (a new
// article's Cancel was said "Cancel (Stock)" beside the dialog's Cancel).
TEST(ReaderNames, ACaptionOverAControlNamesItOnlyWhenItStandsAloneInItsRow) {
    TempEnv env;
    QWidget window;
    auto* grid = new QGridLayout(&window);
    grid->addWidget(new QLabel(QStringLiteral("Types:"), &window), 0, 0);
    auto* types = new QListWidget(&window);
    grid->addWidget(types, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Stock:"), &window), 2, 0);
    grid->addWidget(new QLineEdit(&window), 2, 1);
    auto* buttons = new QHBoxLayout;
    auto* cancelArticle = new QPushButton(QStringLiteral("Cancel"), &window);
    buttons->addWidget(cancelArticle);
    grid->addLayout(buttons, 3, 0, 1, 2);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &window);
    grid->addWidget(cancel, 4, 1);

    subNameControls(&window);
    EXPECT_EQ(spoken(types), QStringLiteral("Types"));
    EXPECT_EQ(spoken(cancelArticle), QStringLiteral("Cancel"));
    EXPECT_EQ(spoken(cancel), QStringLiteral("Cancel"));
}
