// The command-line editor panel offscreen: its limits, put-back normalisation and refusal, and
// the external-editor round trip through desktop entries of a private data folder whose program
// is vim (saving by rename and in place) or an editor that only leaves the file to the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/library/CommandEditorPanel.h"
#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/ProgramFolder.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/widgets/TextFindBar.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"

namespace Ombry {
namespace {

namespace fs = std::filesystem;
using Testing::spinUntil;
using Texts = CommandEditorPanel::Texts;
// The limit counts bytes, not characters. Tests that fill the editor with plain 'x' can compare it
// with the character count, but those that add other letters must convert to UTF-8 first.
constexpr std::size_t limit = CommandEditorPanel::maximumBytes;

// The desktop entries the panel offers in this test program: written before GIO first looks.
const fs::path& privateDataFolder() {
    // The lambda runs once per process, so the folder, the entries and the two environment
    // variables are set up by the first caller and stay the same for every later test.
    static const fs::path folder = [] {
        const fs::path made = Testing::makeProgramFolder("ombry-editor-entries").value();
        fs::create_directories(made / "home" / "applications");
        // This data folder stays empty on purpose: XDG_DATA_DIRS points at it, so editors
        // installed on the machine do not show up in the list the tests compare.
        fs::create_directories(made / "system");
        // Exec lines follow the desktop entry rules, in which %% stands for one percent sign and
        // %f for the file. Vim therefore receives %s/old/renamed/ as its substitution, and
        // expand('%:p:h:h') gives it the folder two levels above the command file.
        const auto entry = [&](const char* id, const char* name, const std::string& exec) {
            std::ofstream(made / "home" / "applications" / id)
                << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec
                << "\nTerminal=false\n";
        };
        // Vim waits for the test's "go" file beside the private folder, then edits and saves
        // (no swap file; backups also under /tmp, so that backupcopy=no renames).
        const std::string vim =
            "vim -es -n -u NONE -i NONE -N -c \"while !filereadable(expand('%%:p:h:h') . '/go') "
            "| sleep 10m | endwhile\" -c \"set backupskip= backupcopy=";
        // With backupcopy=no Vim moves the old file aside and writes a new one, so the path gets
        // another inode; with backupcopy=yes, in the next entry, it overwrites the existing file
        // and the inode stays.
        entry("gvim.desktop", "Vim Rename", vim + "no\" -c \"%%s/old/renamed/\" -c \"wq\" %f");
        entry("emacs.desktop", "Vim In Place", vim + "yes\" -c \"%%s/old/in place/\" -c \"wq\" %f");
        // The program true exits at once without touching its argument, so whatever changes in the
        // file afterwards was written by the test itself.
        entry("org.kde.kate.desktop", "Idle Editor", "true %f");
        // A second entry under a name already listed is dropped.
        entry("org.gnome.gedit.desktop", "Idle Editor", "true %f");
        ::setenv("XDG_DATA_HOME", (made / "home").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (made / "system").c_str(), 1);
        return made;
    }();
    return folder;
}

// Member order matters here: the panel is declared last and so destroyed first, while the pane
// list it was built on and the temporary folder holding its external files still exist.
struct CommandEditorPanelTest : ::testing::Test {
    void SetUp() override {
        // The entries' folders are named before the application exists, so that nothing in it
        // can have asked GLib for the data folders first.
        Testing::isolateConfiguration();
        privateDataFolder();
        Testing::qtApp();
        // Each pane launched in these tests gets its own stub session.
        Ombry::Testing::useSessionPanes(
            [](const PaneLaunchRequest&) { return std::make_shared<Testing::StubPaneSession>(); });
        auto* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                         Ombry::Testing::testWorkspace(), {}, {960, 600});
        window = TerminalWindow::make(tab, {960, 600});
        window->makeKeyAndOrderFront();
        pane = tab->focused();
        auto& panel = editorPanel;
        // The two alerts are replaced by recorders, so no modal dialog can stop a test that nobody
        // is there to answer. The conflict answer is read at the time of the question, which lets
        // a test change useExternal between two saves.
        panel.modalAlert = [this](const QString& message) { alerts << message; };
        panel.conflictAlert = [this](QWidget*) {
            ++conflicts;
            return useExternal;
        };
        // External files land in a subfolder of this folder. That is why two parent_path() steps
        // up from a command file lead back here, where Vim's "go" file and the "next" file of
        // writeByRename live.
        panel.temporaryParent = [this] { return fs::path(temporary.path().toStdString()); };
    }
    // The panel is closed while its pane and window still exist; only then do the windows go, and
    // the event loop gets a turn before the members are destroyed.
    void TearDown() override {
        editorPanel.close();
        for (auto* each : Ombry::Testing::allTerminalWindows()) each->close();
        Testing::spinFor(std::chrono::milliseconds(0));
    }

    // Gives an empty string when no editor is open, so a waiting predicate can call it at any
    // moment without checking the panel first.
    QString text() const {
        auto* view = editorPanel.textView();
        return view ? view->toPlainText() : QString();
    }
    // Waits for the panel to report its external file before asking for the path. A timeout is
    // recorded as a test failure but does not stop the caller.
    fs::path openWith(const std::string& desktopId) {
        auto& panel = editorPanel;
        panel.openExternally(desktopId);
        EXPECT_TRUE(spinUntil([&] { return panel.hasExternalFile(); }));
        return panel.externalFileURL();
    }
    // Truncates and rewrites the existing file, so its inode stays the same. The temporary stream
    // closes at the end of the statement, which flushes the bytes before the function returns.
    static void writeInPlace(const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    // A save as an editor makes it atomically: a new file renamed over the old one.
    static void writeByRename(const fs::path& file, const std::string& bytes) {
        // The new file is prepared outside the command's own folder, so no extra entry appears
        // there, yet still below the same temporary folder, as a rename cannot cross file systems.
        const fs::path next = file.parent_path().parent_path() / "next";
        std::ofstream(next, std::ios::binary) << bytes;
        // The mode is set to owner read and write whatever the umask, and before the rename, so
        // that the file does not change its attributes once it is in place.
        fs::permissions(next, fs::perms::owner_read | fs::perms::owner_write);
        fs::rename(next, file);
    }
    // Tells the two ways of saving apart: a rename brings in another inode, an overwrite keeps it.
    // The structure starts zeroed, so a failed stat yields 0 instead of a random value.
    static ino_t inodeOf(const fs::path& file) {
        struct stat status {};
        ::stat(file.c_str(), &status);
        return status.st_ino;
    }

    QTemporaryDir temporary;
    TerminalWindow* window = nullptr;
    PaneView* pane = nullptr;
    QStringList alerts;
    int conflicts = 0;
    bool useExternal = true;
    TerminalWindowPanes panes{Ombry::Testing::testWorkspace()};
    CommandEditorPanel editorPanel{panes};
};

// CRLF becomes LF first and then all trailing LFs go: "ls\r\n\r\n" turns into "ls\n\n" and then
// "ls". A carriage return without a line feed is kept, so "a\r\r\n" ends as "a\r", and line breaks
// inside the command survive.
TEST(CommandEditorPanelText, PutBackNormalisation) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"ls\r\n\r\n", "ls"}, {"ls\r", "ls\r"}, {"a\r\nb\n\n", "a\nb"},
        {"a\r\r\n", "a\r"},   {"\n\n", ""},     {"echo x \\\n  y", "echo x \\\n  y"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandEditorPanel::normalized(c.in), c.out) << c.in;
}

TEST_F(CommandEditorPanelTest, OpensUpToTheLimitAndRefusesOneByteMore) {
    auto& panel = editorPanel;
    // One byte over the limit opens nothing at all and gives exactly one alert; the text is not
    // cut down to fit.
    panel.show(std::string(limit + 1, 'x'), *pane);
    EXPECT_EQ(panel.panel(), nullptr);
    EXPECT_EQ(alerts, QStringList{QString::fromUtf8(Texts::tooLarge)});

    panel.show(std::string(limit, 'x'), *pane);
    ASSERT_NE(panel.panel(), nullptr);
    EXPECT_EQ(text().size(), qsizetype(limit));
    EXPECT_EQ(panel.panel()->windowTitle(), QStringLiteral("Edit Command Line"));
}

// Ctrl+F shows the find bar above the text; Escape in its field hides the bar, not the panel.
TEST_F(CommandEditorPanelTest, FindBarShowsAndEscapeLeavesThePanelOpen) {
    auto& panel = editorPanel;
    panel.show("git commit -m 'first' && git push", *pane);
    ASSERT_NE(panel.panel(), nullptr);
    TextFindBar* bar = panel.findBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    // Qt matches window shortcuts against the active window, so the key press has to wait until
    // the panel is active.
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == panel.panel(); }));
    QTest::keyClick(panel.textView(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    // Geometry is relative to the parent widget, so this comparison says something only as long as
    // the bar and the text view share one parent.
    EXPECT_LT(bar->geometry().bottom(), panel.textView()->geometry().top());
    QTest::keyClicks(bar->field(), QStringLiteral("git"));
    // The command holds "git" twice, in "git commit" and in "git push", and the first match
    // becomes the current one.
    EXPECT_EQ(bar->countText(), QStringLiteral("1 of 2"));
    Testing::spinFor(std::chrono::milliseconds(50));
    Testing::keepPicture(panel.panel()->grab().toImage(), "command-editor-find-bar");
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    ASSERT_NE(panel.panel(), nullptr);
    EXPECT_TRUE(panel.panel()->isVisible());
}

TEST_F(CommandEditorPanelTest, EditsBeyondTheLimitAreRefusedBeforeTheyEnter) {
    auto& panel = editorPanel;
    // Leaves room for exactly two bytes. The three-byte paste would end at limit + 1 and is
    // refused whole, with no part of it entering.
    panel.show(std::string(limit - 2, 'x'), *pane);
    auto* view = panel.textView();
    ASSERT_NE(view, nullptr);
    // A paste of three bytes, then a two-byte character typed twice.
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    view->paste();
    EXPECT_EQ(text().size(), qsizetype(limit - 2));
    EXPECT_EQ(panel.status(), QString::fromUtf8(Texts::editLimit));
    const auto typeAcute = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("é"));
        QApplication::sendEvent(view, &press);
    };
    typeAcute();
    // The accented letter is one character but two bytes in UTF-8, so the first one fills the text
    // exactly to the limit with limit - 1 characters. The second would need two bytes more and
    // leaves the text unchanged.
    EXPECT_EQ(text().toUtf8().size(), qsizetype(limit));
    typeAcute();
    EXPECT_EQ(text().toUtf8().size(), qsizetype(limit));
    // Replacing a selection is measured without the replaced text.
    view->selectAll();
    view->paste();
    EXPECT_EQ(text(), QStringLiteral("abc"));
}

TEST_F(CommandEditorPanelTest, PutBackThatThePaneRefusesKeepsThePanelAndItsText) {
    auto& panel = editorPanel;
    panel.show("echo one", *pane);
    ASSERT_NE(panel.textView(), nullptr);
    // The stub session's pane does not accept the replacement, so putBack() returns false. The
    // panel must then stay open with its text, since closing would lose the user's edit; the
    // reason appears as a toast on the pane.
    EXPECT_FALSE(panel.putBack());
    EXPECT_NE(panel.panel(), nullptr);
    EXPECT_EQ(text(), QStringLiteral("echo one"));
    EXPECT_EQ(pane->toastText(), QString::fromUtf8(PaneView::replacementRefusedToast));
}

TEST_F(CommandEditorPanelTest, OpeningForAnotherPaneClosesTheFirstAndRemovesItsFile) {
    auto& panel = editorPanel;
    panel.show("echo old", *pane);
    const fs::path file = openWith("org.kde.kate.desktop");
    ASSERT_TRUE(fs::exists(file));
    // The split moves the focus to the new pane, which is how the test gets a second pane to open
    // the panel for.
    window->content()->splitFocusedPane(OmbryLibrary::LayoutAxis::horizontal);
    PaneView* second = window->content()->focused();
    ASSERT_NE(second, pane);
    panel.show("echo second", *second);
    // Checked without waiting: by the time show() returns for the second pane, the whole folder of
    // the first pane's external file must be gone.
    EXPECT_FALSE(fs::exists(file.parent_path()));
    EXPECT_EQ(text(), QStringLiteral("echo second"));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(CommandEditorPanelTest, EditorListDropsRepeatedNames) {
    QStringList names;
    for (const auto& editor : CommandEditorPanel::externalEditors()) names << editor.name;
    // The names come out in alphabetical order, although Vim Rename was written first, and the
    // name shared by the kate and gedit entries appears once.
    EXPECT_EQ(names, (QStringList{"Idle Editor", "Vim In Place", "Vim Rename"}));
}

TEST_F(CommandEditorPanelTest, VimSavesByRenameAndInPlaceAreBothTakenBack) {
    auto& panel = editorPanel;
    panel.show("echo old", *pane);
    const fs::path renamed = openWith("gvim.desktop");
    // Taken while Vim is still waiting for "go"; after that file exists, Vim may save at any
    // moment and the old inode could no longer be read.
    const ino_t before = inodeOf(renamed);
    const fs::path go = renamed.parent_path().parent_path() / "go";
    std::ofstream(go).flush();
    // The wait is long because it covers the start of a separate Vim process and its polling. Vim
    // ends the file with a newline, which must not show up in the panel's text.
    ASSERT_TRUE(spinUntil([&] { return text() == QStringLiteral("echo renamed"); },
                          std::chrono::seconds(60)))
        << text().toStdString() << " / " << panel.status().toStdString();
    EXPECT_NE(inodeOf(renamed), before);
    EXPECT_EQ(panel.status(), QString::fromUtf8(Texts::loaded));
    // Vim drops its rename backup only after the new file is written: the folder can be
    // removed once it holds the command file alone.
    ASSERT_TRUE(spinUntil([&] {
        const fs::directory_iterator entries(renamed.parent_path());
        return std::distance(fs::begin(entries), fs::end(entries)) == 1;
    }));

    // Removed before the second Vim starts, as it would otherwise find the file at once and could
    // save before the inode is recorded. The text is also set back to "echo old", so that its
    // substitution has something to replace.
    fs::remove(go);
    panel.textView()->setPlainText(QStringLiteral("echo old"));
    const fs::path inPlace = openWith("emacs.desktop");
    EXPECT_FALSE(fs::exists(renamed.parent_path()));
    const ino_t inode = inodeOf(inPlace);
    std::ofstream(go).flush();
    ASSERT_TRUE(spinUntil([&] { return text() == QStringLiteral("echo in place"); },
                          std::chrono::seconds(60)))
        << text().toStdString() << " / " << panel.status().toStdString();
    EXPECT_EQ(inodeOf(inPlace), inode);
    // Replacing the text before opening the second editor is no conflict, because that editor
    // starts from a new file holding the current text.
    EXPECT_EQ(conflicts, 0);
}

TEST_F(CommandEditorPanelTest, ExternalSaveAfterLocalEditsAsksOncePerExternalText) {
    auto& panel = editorPanel;
    panel.show("echo one", *pane);
    const fs::path file = openWith("org.kde.kate.desktop");
    // Edits the panel after the file was handed out, so the next external save meets local changes
    // and has to raise the question.
    panel.textView()->setPlainText(QStringLiteral("echo local"));
    useExternal = false;
    writeByRename(file, "echo external\n");
    ASSERT_TRUE(spinUntil([&] { return panel.status() == QString::fromUtf8(Texts::kept); }));
    EXPECT_EQ(conflicts, 1);
    // After normalisation this is the text already declined, but an explicit reload asks again,
    // which makes the second question.
    writeByRename(file, "echo external");
    panel.reloadExternally();
    ASSERT_TRUE(spinUntil([&] { return conflicts == 2; }));
    writeByRename(file, "echo external\r\n");
    // Nothing is expected to happen, so there is no condition to wait for and a fixed time must
    // pass. The save differs from the declined text only in its line ending, and such a save must
    // not ask again.
    Testing::spinFor(std::chrono::milliseconds(300));
    EXPECT_EQ(conflicts, 2);
    EXPECT_EQ(text(), QStringLiteral("echo local"));

    useExternal = true;
    // A different text is a new question, the third, and this time the answer takes the external
    // version over the local edit.
    writeByRename(file, "echo newer");
    ASSERT_TRUE(spinUntil([&] { return text() == QStringLiteral("echo newer"); }));
    EXPECT_EQ(conflicts, 3);
    EXPECT_EQ(panel.status(), QString::fromUtf8(Texts::loaded));
}

// A read that meets a save still being finished (its attributes change under the read) fails;
// the read that follows succeeds and the status says so again instead of keeping the failure.
TEST_F(CommandEditorPanelTest, AReadFailureGivesWayToTheNextGoodRead) {
    auto& panel = editorPanel;
    panel.show("echo one", *pane);
    const fs::path file = openWith("org.kde.kate.desktop");
    writeByRename(file, "echo saved");
    ASSERT_TRUE(spinUntil([&] { return text() == QStringLiteral("echo saved"); }));
    ASSERT_EQ(panel.status(), QString::fromUtf8(Texts::loaded));

    std::atomic<bool> touched = false;
    // The observer is one hook shared by the whole program and captures locals of this test by
    // reference, so it has to be reset before the test returns. Only the first call changes the
    // file, thanks to exchange(), which leaves later reads undisturbed.
    OmbryLibrary::ExternalCommandFile::readObserver() = [&](std::size_t) {
        if (!touched.exchange(true))
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    };
    panel.reloadExternally();
    ASSERT_TRUE(spinUntil([&] { return touched.load(); }));
    // The change of attributes is itself an event: the next read is good.
    Testing::spinFor(std::chrono::milliseconds(500));
    OmbryLibrary::ExternalCommandFile::readObserver() = nullptr;
    EXPECT_EQ(panel.status().toStdString(), Texts::loaded);
    EXPECT_EQ(text(), QStringLiteral("echo saved"));
}

TEST_F(CommandEditorPanelTest, HostileExternalFilesKeepThePanelText) {
    using Failure = OmbryLibrary::ExternalCommandFile::Failure;
    auto& panel = editorPanel;
    panel.show("echo kept", *pane);
    const fs::path file = openWith("org.kde.kate.desktop");
    // Too many bytes, a NUL byte and a symbolic link each have their own failure. The NUL case
    // passes the length 7 explicitly (five for "echo ", the NUL, the x), since a plain C string
    // would end after five bytes.
    const struct {
        std::function<void()> write;
        Failure::Case expected;
    } cases[] = {
        {[&] { writeInPlace(file, std::string(limit + 1, 'x')); }, Failure::Case::tooLarge},
        {[&] { writeInPlace(file, std::string("echo \0x", 7)); }, Failure::Case::invalidUTF8},
        {[&] {
             // The link cannot be created while the path is taken, so the regular file goes first.
             // The status must name the refused file and the target's content must not reach the
             // panel.
             fs::remove(file);
             fs::create_symlink("/etc/hostname", file);
         },
         Failure::Case::unsafeFile},
    };
    for (const auto& c : cases) {
        c.write();
        const QString expected = QString::fromUtf8(Failure(c.expected).what());
        EXPECT_TRUE(spinUntil([&] { return panel.status() == expected; }))
            << panel.status().toStdString();
        EXPECT_EQ(text(), QStringLiteral("echo kept"));
        // Clears the path for the next case. For a symbolic link this removes the link itself and
        // leaves its target alone.
        fs::remove(file);
    }
}

}  // namespace
}  // namespace Ombry
