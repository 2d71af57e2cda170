// The message and logo files (browse, open, preview), the background and
// home page, and the session batch files' editor.
#include "options_fixture.h"

#include "core/helpers.h"
#include "core/messages.h"
#include "core/settings.h"
#include "options/frm_previews.h"
#include "options/options_hooks.h"
#include "platform/text_editor.h"
#include "platform/wallpaper.h"
#include "support/tab_walk.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTimer>

namespace {
// Creates or truncates the file and writes the bytes. ASSERT_TRUE inside a void helper returns
// only from this helper, so a failed open lets the calling test run on and fail at its own checks.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs `action` on the preview window of type T once it is shown.
template <class T>
void onPreview(std::function<void(T&)> action) {
    // The action is queued with a zero timeout, so it runs only once an event loop turns. The
    // first such loop is the modal preview's own, so onPreview must be called before the click
    // that opens the preview. The test reads its results right after that click.
    QTimer::singleShot(0, [action] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        action(*w);
        // Closing through the window's own button ends its modal run, so the click that opened the
        // preview can return to the test.
        w->cmdClose->click();
    });
}

// One recorded call to the file chooser hook, kept in call order so each browse can be checked by
// its index.
struct ChooserCall {
    QString title, start, filter;
};
}  // namespace

TEST_F(OptionsTest, BrowsingStartsFromTheSavedPathAndACancelChangesNothing) {
    const QString saved = env.dataFolder() + QStringLiteral("/saved.rtf");
    writeFile(saved, "{\\rtf1 x}");
    // The chooser must open at this stored path, not at the box's text. The box is given different
    // text below so the two can be told apart.
    strMsgPathIntro = saved;
    QList<ChooserCall> chooser;
    QString answer;
    // The hook records every call and returns `answer`. It is still empty on the first browse,
    // which acts as a cancel.
    apphooks::setFileChooser([&](QWidget*, const QString& title, const QString& start, const QString& filter) {
        chooser << ChooserCall{title, start, filter};
        return answer;
    });
    auto dialog = openDialog();
    dialog->txtPathIntro->setText(QStringLiteral("/typed/but/not/saved.rtf"));
    // Cleared so that the later EXPECT_FALSE proves the cancelled browse set nothing, rather than
    // a change left over from filling the box.
    dialog->blnOptionsChanged = false;
    // Index 0 is the intro file's button, as the "Intro:" title and the RTF filter the chooser
    // receives show. After a cancel, the typed text and the flag are left alone.
    dialog->cmdPath_Click(0);
    ASSERT_EQ(chooser.size(), 1);
    EXPECT_EQ(chooser[0].start, saved);
    EXPECT_EQ(chooser[0].title, QStringLiteral("Intro:"));
    EXPECT_EQ(chooser[0].filter, QStringLiteral("RTF Files (*.rtf)"));
    EXPECT_EQ(dialog->txtPathIntro->text(), QStringLiteral("/typed/but/not/saved.rtf"));
    EXPECT_FALSE(dialog->blnOptionsChanged);
    // A missing saved file: the desktop folder.
    strLogoPath = QStringLiteral("/no/such/logo.png");
    // A non-empty answer is accepted: it goes into the logo box and its tooltip, and it marks the
    // options changed.
    answer = env.dataFolder() + QStringLiteral("/new.png");
    // Index 5 is the logo's button. Its saved path does not exist, so the chooser starts in the
    // desktop folder instead.
    dialog->cmdPath_Click(5);
    EXPECT_EQ(chooser[1].start, modSpecialFolders::funGetSpecialFolderPath(modSpecialFolders::CSIDL_DESKTOP));
    EXPECT_EQ(dialog->txtPathLogo->text(), answer);
    EXPECT_EQ(dialog->txtPathLogo->toolTip(), answer);
    EXPECT_TRUE(dialog->blnOptionsChanged);
    // The hook is a process-wide setting. Resetting it keeps the lambda, which captures this
    // test's locals by reference, from being called after they are gone.
    apphooks::setFileChooser(nullptr);
}

TEST_F(OptionsTest, PreviewsShowTheFileInTheBoxAndReportAMissingOne) {
    auto dialog = openDialog();
    dialog->txtPathBlocked->setText(env.dataFolder() + QStringLiteral("/gone.rtf"));
    // The path names a missing file, so box 63 names the file and no preview window is queued for.
    // The logo button at index 5 does the same.
    dialog->cmdPrev_Click(1);
    // numbers() is compared as the ordered list of boxes shown so far, so the second missing file
    // makes it {63, 63}.
    ASSERT_EQ(env.presenter.numbers(), QList<qint32>{63});
    EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("gone.rtf")));
    dialog->txtPathLogo->setText(env.dataFolder() + QStringLiteral("/gone.png"));
    dialog->cmdPrev_Click(5);
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{63, 63}));

    const QString message = env.dataFolder() + QStringLiteral("/msg.rtf");
    // RTF with a bold run, a paragraph break and an escaped byte. The preview renders it, so the
    // plain text has two lines and ends in é.
    writeFile(message, "{\\rtf1\\ansi {\\b Welcome}\\par to the caf\\'e9}");
    dialog->txtPathBlocked->setText(message);
    QString shown;
    // Queued before the click, since the click returns only after the preview has been closed.
    onPreview<frmTextPrevew>([&](frmTextPrevew& w) {
        shown = w.rtbMessage->toPlainText();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("File preview"));
    });
    dialog->cmdPrev_Click(1);
    EXPECT_EQ(shown, QStringLiteral("Welcome\nto the café"));

    const QString logo = env.dataFolder() + QStringLiteral("/logo.png");
    // A 40×30 picture saved as PNG. The preview's pixmap must keep that size.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(logo));
    dialog->txtPathLogo->setText(logo);
    QSize size;
    onPreview<frmImgPrevew>([&](frmImgPrevew& w) { size = w.picLogo->pixmap().size(); });
    dialog->cmdPrev_Click(5);
    EXPECT_EQ(size, QSize(40, 30));

    // A file that is no picture: the generic error box naming the handler.
    writeFile(logo, "not a picture");
    // The same path now holds text that does not load as a picture. The failure goes to box 44,
    // whose text names the handler that raised it.
    dialog->cmdPrev_Click(5);
    EXPECT_EQ(env.presenter.last()->number, 44);
    EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("frmOptions.cmdPrevLogo_ClickError")));
}

TEST_F(OptionsTest, BatchFilesOpenInATextEditorWithThePathAsOneArgument) {
    // An executable shell script that the editor variable points to. The program starter hook
    // below records each launch, so the script itself is never run.
    const QString editor = env.dataFolder() + QStringLiteral("/editor");
    writeFile(editor, "#!/bin/sh\n");
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("RORIZARUR_TEXT_EDITOR", editor.toUtf8());
    QList<QStringList> started;
    // Each launch is recorded as the program followed by its arguments. Returning true reports
    // that the start succeeded.
    platform::setProgramStarter([&](const QString& program, const QStringList& arguments) {
        started << (QStringList{program} + arguments);
        return true;
    });
    auto dialog = openDialog();
    // A path with a space, a semicolon and a tilde must reach the editor as one argument,
    // unchanged, so no shell splits or expands it.
    dialog->txtSessBatchStart->setText(QStringLiteral("/data/my batch; rm -rf ~.bat"));
    // true opens the start batch and false the end batch, as the boxes they read show.
    dialog->cmdSessBachOpen_Click(true);
    // With the end box empty, the editor starts with no argument at all, not with one empty
    // argument.
    dialog->txtSessBatchEnd->clear();
    dialog->cmdSessBachOpen_Click(false);
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[0], (QStringList{editor, QStringLiteral("/data/my batch; rm -rf ~.bat")}));
    EXPECT_EQ(started[1], QStringList{editor});
    EXPECT_TRUE(env.presenter.boxes.isEmpty());

    // No editor on the computer: the error box naming the handler.
    qputenv("RORIZARUR_TEXT_EDITOR", "/no/such/editor");
    // The variable names a missing file. Box 44 names the start handler, and the starter hook is
    // never called, so the count stays at two.
    dialog->cmdSessBachOpen_Click(true);
    // Unset at once so the variable does not carry into later tests in the same process.
    qunsetenv("RORIZARUR_TEXT_EDITOR");
    ASSERT_EQ(env.presenter.numbers(), QList<qint32>{44});
    EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("frmOptions.cmdSessBachStartOpen_ClickError")));
    EXPECT_EQ(started.size(), 2);
}

TEST_F(OptionsTest, WithoutAReadableWallpaperTheBackgroundIsNotRestored) {
    // The stored settings ask for a background to restore. The test shows that an empty wallpaper
    // reading turns this off at Save.
    strCleanupBackgroundPath = QStringLiteral("/old/background.bmp");
    intCleanupBackground = 1;
    QString wallpaper = QStringLiteral("/usr/share/backgrounds/day.png");
    // The reader returns the current `wallpaper` on every call, so clearing the string later
    // changes what the next click reads.
    platform::setWallpaperReader([&] { return wallpaper; });
    auto dialog = openDialog();
    // Enabled explicitly, since click() does nothing on a disabled button.
    dialog->cmdRetreaveCurrentBackground->setEnabled(true);
    dialog->cmdRetreaveCurrentBackground->click();
    EXPECT_EQ(dialog->txtSessClnRestoreBackgroundPath->text(), wallpaper);
    EXPECT_EQ(dialog->txtSessClnRestoreBackgroundPath->toolTip(), wallpaper);
    // An empty reading empties the box without showing any message box.
    wallpaper.clear();
    dialog->cmdRetreaveCurrentBackground->click();
    EXPECT_TRUE(dialog->txtSessClnRestoreBackgroundPath->text().isEmpty());
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    // Saving with an empty path stores the restore switch off and the path empty, even though the
    // switch was on when the dialog opened.
    dialog->cmdSave->click();
    EXPECT_EQ(intCleanupBackground, 0);
    EXPECT_TRUE(strCleanupBackgroundPath.isEmpty());
}

TEST_F(OptionsTest, TheBlankHomePageButtonWritesTheBlankAddress) {
    auto dialog = openDialog();
    dialog->txtSessClnRestoreIEHomePagePath->setText(QStringLiteral("http://example.org/"));
    // Any typed address is replaced by about:blank.
    dialog->cmdBlankIEHomePage_Click();
    EXPECT_EQ(dialog->txtSessClnRestoreIEHomePagePath->text(), QStringLiteral("about:blank"));
}

TEST_F(OptionsTest, TheBackupFolderBrowserStartsAtTheBoxAndACancelChangesNothing) {
    QStringList asked;
    QString answer;
    // Replaces the folder dialog. The hook records the title, prompt and starting folder, and it
    // returns `answer`, which acts as a cancel while it is empty.
    optionsHooks().browseFolder = [&](QWidget*, const QString& title, const QString& prompt, const QString& start) {
        asked << title << prompt << start;
        return answer;
    };
    auto dialog = openDialog();
    dialog->txtDBBackupPath->setText(QStringLiteral("/typed/folder"));
    dialog->cmdDBBackupPath->click();
    // The start is the box's current text, not the stored backup path. The cancelled browse leaves
    // the box as typed.
    EXPECT_EQ(asked, (QStringList{"Backup folder", "Please select the desired database backup location:", "/typed/folder"}));
    EXPECT_EQ(dialog->txtDBBackupPath->text(), QStringLiteral("/typed/folder"));
    // A chosen folder goes into the box and into its tooltip.
    answer = env.dataFolder();
    dialog->cmdDBBackupPath->click();
    EXPECT_EQ(dialog->txtDBBackupPath->text(), env.dataFolder());
    EXPECT_EQ(dialog->txtDBBackupPath->toolTip(), env.dataFolder());
}

// The folder dialog itself (Qt's), through the backup folder's button:
// Tab and Shift+Tab walk all its controls round in reading order, and its
// boxes are named after their labels (the folder box after the prompt).
TEST_F(OptionsTest, TheFolderDialogIsWalkedByTabBothWaysAndNamesItsBoxes) {
    auto dialog = openDialog();
    dialog->txtDBBackupPath->setText(env.dataFolder());
    // The collected faults are joined one per line into the failure message, so a single run
    // reports every fault at once.
    const QStringList faults = modalWindowFaults([&] { dialog->cmdDBBackupPath->click(); });
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_EQ(dialog->txtDBBackupPath->text(), env.dataFolder());  // closed as by Cancel
}

TEST_F(OptionsTest, TypingIntoTheDatabaseBoxesSetsTheirFlagsEvenWhenRestored) {
    auto dialog = openDialog();
    const QString path = dialog->txtDBPath->text();
    // Typing and then restoring the original path still leaves the flag set: the flag records an
    // edit, not a difference from the loaded value.
    dialog->txtDBPath->setText(path + QStringLiteral("x"));
    dialog->txtDBPath->setText(path);
    EXPECT_TRUE(dialog->blnDBPathChanged);
    // The tooltip follows the box's text.
    EXPECT_EQ(dialog->txtDBPath->toolTip(), path);
    // Editing the path leaves the password flag alone, because each box has its own flag.
    EXPECT_FALSE(dialog->blnDBPasswordChanged);
    dialog->txtDBPasswd->setText(QStringLiteral("x"));
    EXPECT_TRUE(dialog->blnDBPasswordChanged);
}

// Every message and logo file goes to every workstation at each connection:
// one over the preview's 4 MiB is refused at Save, with a box naming it, while
// the switch sends them; with the switch off nothing is sent and nothing
// refused.
TEST_F(OptionsTest, SaveRefusesAMessageOrLogoFileOver4MiBWhileTheyAreSent) {
    const QString big = env.dataFolder() + QStringLiteral("/big.rtf");
    const QString fits = env.dataFolder() + QStringLiteral("/fits.png");
    // One byte over 4 MiB, and exactly 4 MiB. Only sizes above the limit are refused.
    writeFile(big, QByteArray(4 * 1024 * 1024 + 1, 'x'));
    writeFile(fits, QByteArray(4 * 1024 * 1024, 'x'));
    // Each case gives the path box that gets the file, whether the upload switch ends up on, and
    // whether Save must refuse.
    const struct {
        const char* box;
        QString path;
        bool sent;
        bool refused;
    } cases[] = {
        {"txtPathIntro", big, true, true},   {"txtPathLogo", big, true, true},
        {"txtPathSessionPaused", big, true, true}, {"txtPathLogo", fits, true, false},
        {"txtPathIntro", big, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + (c.sent ? " sent " : " not sent ") + c.path.toStdString());
        // The recorders belong to the fixture and are shared by all cases, so they are emptied
        // before each fresh dialog.
        calls.clear();
        env.presenter.boxes.clear();
        // Stored as the opposite of the wanted state, since the click below toggles the box. The
        // ASSERT confirms the box ends as the case wants.
        intModifyMsgLogoFiles = c.sent ? 0 : 1;
        auto dialog = openDialog();
        dialog->chkWksnMsgLogoUpload->click();
        ASSERT_EQ(dialog->chkWksnMsgLogoUpload->isChecked(), c.sent);
        // control() looks up a child by object name, and the result is used without a null check,
        // so every name in the cases must be a line edit.
        qobject_cast<QLineEdit*>(dialog->control(QLatin1String(c.box)))->setText(c.path);
        dialog->cmdSave->click();
        if (c.refused) {
            // A refusal shows box 1, naming the file and the limit. Nothing is written and the
            // dialog stays open.
            ASSERT_EQ(env.presenter.numbers(), QList<qint32>{1});
            EXPECT_TRUE(env.presenter.boxes[0].text.contains(c.path));
            EXPECT_TRUE(env.presenter.boxes[0].text.contains(QStringLiteral("4 MiB")));
            // In the dialog's language, as its other refusal (10648): it was
            // Thai in the English dialog.
            EXPECT_FALSE(env.presenter.boxes[0].text.contains(QRegularExpression(QStringLiteral("[\\x{0E01}-\\x{0E5B}]"))))
                << env.presenter.boxes[0].text.toStdString();
            EXPECT_TRUE(calls.isEmpty());
            EXPECT_TRUE(dialog->isVisible());
        } else {
            EXPECT_TRUE(env.presenter.boxes.isEmpty());
            // An accepted save writes the settings through setSystemSettings.
            EXPECT_TRUE(calls.contains(QStringLiteral("setSystemSettings")));
        }
    }
}
