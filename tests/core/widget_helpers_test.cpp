/*
 * Tests the window helpers: filtering forbidden characters out of a line edit, giving focus,
 * exporting a grid as text, choosing a file into a box, and loading a picture into a label.
 * TempEnv supplies a temporary root and the log text that the error cases are checked against.
 * ChooserScope installs a file-chooser hook that records each call and answers with a fixed path.
 * The last test installs no hook and drives the real dialog through modalWindowFaults.
 */
#include "core/helpers.h"
#include "support/tab_walk.h"
#include "support/temp_env.h"

#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace modGlobalFunctions;

TEST(FilterChars, ReplacesForbiddenCharactersAndMovesTheCaretBack) {
    struct Case { const char* text; int caret; const char* result; int newCaret; bool clean; };
    // "ab#c" with the caret at 3 loses the "#" before the caret, so the caret moves from 3 to 2. A
    // call returns true only when the text had nothing to remove.
    const Case cases[] = {
        {"ab#c", 3, "abc", 2, false},
        {"abc", 3, "abc", 3, true},
        {"a b#", 4, "ab", 2, false},  // two characters of the list, one place back for each
        {"a:b:c", 2, "abc", 1, false},  // every occurrence goes, the caret moves back once
        {"ผู้ใช้จ", 7, "ผู้ใช้", 6, false},
        // A caret that would go below the start ends the filtering: the "#" stays.
        {" a#", 0, "a#", 0, false},
    };
    for (const Case& c : cases) {
        QLineEdit box;
        box.setText(QString::fromUtf8(c.text));
        box.setCursorPosition(c.caret);
        EXPECT_EQ(funFilterChars(&box, loginForbiddenChars(), QString()), c.clean) << c.text;
        EXPECT_EQ(box.text(), QString::fromUtf8(c.result)) << c.text;
        EXPECT_EQ(box.cursorPosition(), c.newCaret) << c.text;
    }
    QLineEdit box;
    box.setText(QStringLiteral("a/b"));
    EXPECT_FALSE(funFilterChars(&box, {}, QString()));  // an empty list is never "clean"
    EXPECT_EQ(box.text(), QStringLiteral("a/b"));
    // With a replacement given, each listed character is replaced rather than removed. The call
    // still returns false because the text was changed.
    EXPECT_FALSE(funFilterChars(&box, {QStringLiteral("/")}, QStringLiteral("_")));
    EXPECT_EQ(box.text(), QStringLiteral("a_b"));
    // A null box returns false instead of raising.
    EXPECT_FALSE(funFilterChars(nullptr, loginForbiddenChars(), QString()));
}

TEST(FilterChars, TypingALoginThroughTheChangeSignal) {
    QLineEdit box;
    // The filter runs on every text change, so each forbidden key is removed as it is typed.
    QObject::connect(&box, &QLineEdit::textChanged, [&] { funFilterChars(&box, loginForbiddenChars(), QString()); });
    QTest::keyClicks(&box, QStringLiteral("ab#c d"));
    EXPECT_EQ(box.text(), QStringLiteral("abcd"));
    // The caret stays at the end of the four characters that are kept.
    EXPECT_EQ(box.cursorPosition(), 4);
}

// funSetFocus returns true only for a shown, enabled, visible control that accepts focus, and
// false otherwise, null included.
TEST(SetFocus, OnlyAVisibleEnabledFocusableControlTakesIt) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* label = new QLabel(&window);
    EXPECT_FALSE(funSetFocus(edit));  // its window is not shown yet
    window.show();
    EXPECT_TRUE(funSetFocus(edit));
    EXPECT_FALSE(funSetFocus(label));  // takes no focus
    edit->setEnabled(false);
    EXPECT_FALSE(funSetFocus(edit));
    edit->setEnabled(true);
    edit->hide();
    EXPECT_FALSE(funSetFocus(edit));
    EXPECT_FALSE(funSetFocus(nullptr));
}

TEST(GridExport, HeaderRowThenCellsJoinedByTabsAndCrLf) {
    TempEnv env;
    QTableWidget grid(2, 3);
    grid.setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Label"), QStringLiteral("Price")});
    grid.setItem(0, 0, new QTableWidgetItem(QStringLiteral("01/02/2024")));
    grid.setItem(0, 1, new QTableWidgetItem(QStringLiteral("บัตร 1 ชม.")));
    grid.setItem(0, 2, new QTableWidgetItem(QStringLiteral("20.00")));
    grid.setItem(1, 2, new QTableWidgetItem(QStringLiteral("20.00")));
    // Rows are joined by CRLF with no CRLF after the last row, and an empty cell gives an empty
    // field between tabs.
    EXPECT_EQ(modFunctions::funExportFlexGrigToText(&grid),
              QStringLiteral("Date\tLabel\tPrice\r\n01/02/2024\tบัตร 1 ชม.\t20.00\r\n\t\t20.00"));

    // With the header hidden, the header row is left out of the export.
    grid.horizontalHeader()->hide();
    EXPECT_EQ(modFunctions::funExportFlexGrigToText(&grid), QStringLiteral("01/02/2024\tบัตร 1 ชม.\t20.00\r\n\t\t20.00"));
    // A grid with rows but no columns exports an empty string.
    QTableWidget empty(3, 0);
    EXPECT_EQ(modFunctions::funExportFlexGrigToText(&empty), QString());
    // A null grid raises AppError and logs its source with #91.
    EXPECT_THROW(modFunctions::funExportFlexGrigToText(nullptr), AppError);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctions.funExportFlexGrigToTextError: #91")));
}

namespace {
// The arguments of one chooser call, kept so that each call can be checked afterwards.
struct ChooserCall { QString title, start, filter; };
struct ChooserScope {
    // Every call gets the same answer; an empty answer acts as Cancel.
    explicit ChooserScope(QString answer) {
        apphooks::setFileChooser([this, answer](QWidget*, const QString& title, const QString& start, const QString& filter) {
            calls.append({title, start, filter});
            return answer;
        });
    }
    // Clearing the hook on scope exit means later tests get the real dialog.
    ~ChooserScope() { apphooks::setFileChooser(nullptr); }
    QList<ChooserCall> calls;
};
}  // namespace

TEST(BrowseFile, PresetsTheDialogAndWritesTheChoiceIntoTheBox) {
    TempEnv env;
    const QString existing = env.root() + QStringLiteral("/current.mdb");
    // The file must exist to be used as the dialog's start; the missing "gone.mdb" below falls
    // back to the desktop folder.
    QFile(existing).open(QIODevice::WriteOnly);
    const QString chosen = env.root() + QStringLiteral("/picked/rorizarur.mdb");
    const QString desktop = env.root() + QStringLiteral("/home/Desktop");
    {
        ChooserScope chooser(chosen);
        QLineEdit box;
        box.setToolTip(QStringLiteral("old tip"));
        // The filter is given as description|patterns pairs. Call 1's
        // "Pictures|*.png;*.jpg|All|*.*" becomes "Pictures (*.png *.jpg);;All (*.*)", and a
        // description that already has its patterns in brackets keeps them, with semicolons turned
        // into spaces.
        subBrowseFile(&box, existing, desktop, QStringLiteral("Microsoft Access database (*.mdb)|*.mdb"), QStringLiteral("T"), false);
        subBrowseFile(&box, env.root() + QStringLiteral("/gone.mdb"), desktop, QStringLiteral("Pictures|*.png;*.jpg|All|*.*"), QStringLiteral("T"), false);
        subBrowseFile(&box, QString(), desktop, QStringLiteral("HTML document (*.html;*.htm)|*.html;*.htm"), QStringLiteral("T"), false);
        ASSERT_EQ(chooser.calls.size(), 3);
        EXPECT_EQ(chooser.calls[2].filter, QStringLiteral("HTML document (*.html *.htm)"));
        EXPECT_EQ(chooser.calls[0].start, existing);
        EXPECT_EQ(chooser.calls[0].filter, QStringLiteral("Microsoft Access database (*.mdb)"));
        EXPECT_EQ(chooser.calls[1].start, desktop);
        EXPECT_EQ(chooser.calls[1].filter, QStringLiteral("Pictures (*.png *.jpg);;All (*.*)"));
        // With the last argument false, only the chosen file's name is written, the tooltip is
        // left alone, and the caret goes to the end.
        EXPECT_EQ(box.text(), QStringLiteral("rorizarur.mdb"));
        EXPECT_EQ(box.toolTip(), QStringLiteral("old tip"));
        EXPECT_EQ(box.cursorPosition(), box.text().size());

        // With true, the full path goes into both the text and the tooltip.
        subBrowseFile(&box, QString(), desktop, QString(), QStringLiteral("T"), true);
        EXPECT_EQ(box.text(), chosen);
        EXPECT_EQ(box.toolTip(), chosen);
    }
    // A chooser that answers empty stands for Cancel: the box keeps its text.
    ChooserScope cancel{QString()};
    QLineEdit box;
    box.setText(QStringLiteral("keep.mdb"));
    subBrowseFile(&box, QString(), desktop, QString(), QStringLiteral("T"), true);
    EXPECT_EQ(box.text(), QStringLiteral("keep.mdb"));
}

TEST(LoadImage, LoadsAPictureOnAButtonFaceBackgroundAndRaisesForBadFiles) {
    TempEnv env;
    const QString png = env.root() + QStringLiteral("/logo.png");
    // A 4 by 3 picture that is known to load, next to a file with a .png name that holds no
    // picture.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    const QString garbage = env.root() + QStringLiteral("/logo_bad.png");
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();

    QLabel box;
    EXPECT_TRUE(funLoadImg(png, &box));
    EXPECT_EQ(box.pixmap().size(), QSize(4, 3));
    // A successful load also fills the label's background with the palette's button colour.
    EXPECT_TRUE(box.autoFillBackground());
    EXPECT_EQ(box.palette().color(QPalette::Window), box.palette().color(QPalette::Button));

    // A missing file and an unreadable file both raise AppError, and the log holds #53 and #481
    // for them.
    EXPECT_THROW(funLoadImg(env.root() + QStringLiteral("/missing.png"), &box), AppError);
    EXPECT_THROW(funLoadImg(garbage, &box), AppError);
    const QString log = env.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("modGlobalFunctions.funLoadImgError: #53")));
    EXPECT_TRUE(log.contains(QStringLiteral("modGlobalFunctions.funLoadImgError: #481")));
    EXPECT_EQ(box.pixmap().size(), QSize(4, 3));  // a failed load keeps the picture shown

    // An empty path is not an error: the call returns true and clears the picture.
    EXPECT_TRUE(funLoadImg(QString(), &box));  // no logo chosen: the box is cleared
    EXPECT_TRUE(box.pixmap().isNull());
}

// The file dialog itself (no chooser set): Tab and Shift+Tab walk all its
// controls round in reading order, and its boxes are named after their
// labels. From its name box Tab went round its buttons and its type box for
// ever, and "Look in" and "Files of type" were said by their choice.
TEST(BrowseFile, TheFileDialogIsWalkedByTabBothWaysAndNamesItsBoxes) {
    TempEnv env;
    QLineEdit box;
    // Opens the real file dialog with no chooser hook installed; every problem modalWindowFaults
    // finds is returned as a line of text.
    const QStringList faults = modalWindowFaults([&] {
        subBrowseFile(&box, QString(), env.root(), QStringLiteral("HTML document (*.html;*.htm)|*.html;*.htm"), QStringLiteral("T"), true);
    });
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // The dialog was closed without a choice, so nothing was written into the box.
    EXPECT_TRUE(box.text().isEmpty());  // closed as by Cancel
}
