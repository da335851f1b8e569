// Session archives over real bash panes with shell integration and a private keyring: the last
// output reviewed, masked, sealed and read back; every refusal; archive-and-close; the layout
// archives reopened from the browser; the viewer's export and deletion.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "OmbryLibrary/ai/ModelInput.h"
#include "OmbryLibrary/archive/ArchivedLayoutTree.h"
#include "OmbryLibrary/archive/SessionArchiveStore.h"
#include "OmbryLibrary/tests/support/LoopbackSSHD.h"
#include "OmbryLibrary/tests/support/ScopedEnvironment.h"
#include "app/archive/SessionArchiveActions.h"
#include "app/archive/SessionArchiveMenuActions.h"
#include "app/archive/SessionArchiveViewer.h"
#include "app/profile/AppDefaults.h"
#include "app/session/LastPublicCommand.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/RecordingWindowRegistry.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellWindow.h"
#include "app/tests/support/TestWorkspace.h"
#include "platform/keychain/testing/PrivateBusConfiguration.h"
#include "platform/keychain/testing/TestKeyring.h"

using namespace Ombry;
namespace Actions = Ombry::SessionArchiveActions;
using Ombry::Testing::spinFor;
using Ombry::Testing::spinUntil;

namespace {

// An agent broker that only hands out its socket's path, so panes get their bridge token.
class BrokerServices final : public TermMux::SessionServices {
  public:
    // ArchiveShell keeps this object in a member and hands the panes a plain pointer to it, so it
    // has to live until the windows are closed.
    explicit BrokerServices(std::string socket) : socket_(std::move(socket)) {}
    Environment editorShellEnvironment(const Environment&) const override { return {}; }
    std::optional<std::string> agentBrokerSocketPath() const override { return socket_; }
    void applyAgentSocket(Environment&) const override {}
    bool agentSourceIsCorsalis() const override { return false; }

  private:
    std::string socket_;
};

// A key window of bash panes that carry the agent bridge token. The archives go to a data folder
// of this shell's own, so no test sees another one's archives.
struct ArchiveShell {
    // The keyring is brought up before anything else so that stores opened later can find it.
    // Passing false leaves it out, which only the child test without a Secret Service does.
    explicit ArchiveShell(bool keyring = true) {
        if (keyring) OmbryKeychain::Testing::TestKeyring::shared();
        Ombry::Testing::qtApp();
        const std::string homeFolder = home.path().toStdString();
        // Set before any pane or store exists, because the archive folder is looked up through the
        // environment. Setting it later would send archives to the data folder of whoever runs the
        // tests.
        environment.set("XDG_DATA_HOME", homeFolder + "/data");
        services = std::make_unique<BrokerServices>(homeFolder + "/broker.sock");
        Testing::useShellPanes("bash", homeFolder, services.get());
        PaneLaunchRequest request;
        request.directory = homeFolder;
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), request, {900, 520});
        window = TerminalWindow::make(tab, {900, 520});
        // The menu actions are registered before the window is added, so that the archive
        // selectors passed to window->perform in the tests find their handler.
        windows.menuActions = {&archiveMenu};
        windows.addWindow(window);
        window->makeKeyAndOrderFront();
        pane = tab->focused();
    }
    ~ArchiveShell() {
        // An open sheet goes first, then the viewer, then the terminal windows. All this happens
        // in the destructor's body, while the members that those windows use, such as services and
        // home, still exist.
        if (sheet) sheet->reject();
        // The viewer's window goes with this shell's menu actions, closed first.
        if (const auto shown = archiveMenu.viewer().archive())
            archiveMenu.viewer().closeShowing(*shown);
        // Covers the windows reopened from archives too, so that a later test's comparison of
        // windows before and after does not start with leftovers.
        for (auto* each : Ombry::Testing::allTerminalWindows()) each->close();
        // Lets closing work that was queued on the event loop run before the members are
        // destroyed.
        spinFor(std::chrono::milliseconds(50));
    }

    // The prompt is up and this window is the key one with the pane's focus, as when a person
    // acts in it (the application can already be active through a window shown before).
    bool ready() {
        // Being at the prompt is not enough: the actions are sent to the window and keys to the
        // pane's surface, so activation, key window and focus are all awaited as well.
        return Testing::ShellWindow::waitForPrompt(pane) && spinUntil([this] {
                   return QGuiApplication::applicationState() == Qt::ApplicationActive &&
                          window->isKeyWindow() && pane->surfaceHasFocus();
               });
    }
    // Types the line and returns true once its output can be archived. The match is on the
    // command's text, so lines run one after the other in a test should differ; otherwise the
    // record of the earlier one would satisfy the wait.
    bool run(const std::string& line) {
        if (!Testing::ShellWindow::run(pane, line)) return false;
        // This line's command (not one before it, still finishing) becomes the pane's public
        // output once its record is promoted, and the prompt is ready for the next line (its
        // end mark came in).
        return spinUntil([&] {
            // Both conditions are needed. The record can already name this command while the
            // prompt is not yet ready, and canArchiveOutput alone could still be answering for the
            // command before it.
            const auto output = lastPublicCommandOutput(*pane);
            return output && output->first.command == line && Actions::canArchiveOutput(*pane);
        });
    }
    // Runs echo of the word and asks to archive and close the tab: the sheet is up.
    bool reviewClose(const std::string& word) {
        // The sheet is expected to be up when perform returns, so there is no wait here. On false
        // the callers print the pane's toast, which holds the reason if the action was refused.
        if (!ready() || !run("echo " + word)) return false;
        window->perform("archiveReviewedTabAndClose:", 0);
        return bool(sheet);
    }
    // Finds a button by its exact label and returns null when the sheet has none. A sheet must be
    // open, since the pointer is used unchecked.
    QPushButton* button(const QString& title) const {
        for (auto* each : sheet->findChildren<QPushButton*>())
            if (each->text() == title) return each;
        return nullptr;
    }
    // The text a person would review before saving; the tests compare it with what is later
    // stored, shown and exported.
    QString preview() const { return sheet->findChild<QPlainTextEdit*>()->toPlainText(); }
    // Clicks the sheet's button and waits for the pane's toast.
    bool confirm(const QString& title, const QString& toast) {
        QPushButton* chosen = button(title);
        if (!chosen) return false;
        // The click only starts the save, and the toast reports its end, so success is read from
        // the pane. If the pane is destroyed meanwhile, the guarded pointer turns null and the
        // wait ends as a failure instead of touching a dead object.
        chosen->click();
        return spinUntil([&] { return pane && pane->toastText() == toast; },
                         std::chrono::seconds(20));
    }

    // Looked up afresh on each call, so it follows the XDG_DATA_HOME set by the constructor. The
    // folder may not exist yet, and several tests check exactly that.
    std::filesystem::path folder() const { return Actions::Location::current().directory; }
    // With the error_code overload an absent folder gives an empty range instead of an exception.
    // Tests for refused saves can therefore expect an empty list whether or not the folder was
    // ever made.
    std::vector<std::filesystem::path> archiveFiles() const {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder(), error))
            if (entry.path().extension() == ".ombryarchive") files.push_back(entry.path());
        return files;
    }
    // Goes through a newly opened store, so the result reflects what was saved to disk and not the
    // state of the store that did the saving.
    OmbryLibrary::SessionArchiveStore::Inventory inventory() const {
        return Actions::Location::current().openStore()->inventory();
    }

    // Members are destroyed in reverse order, so the environment, the home folder and the services
    // outlast everything declared after them.
    OmbryLibrary::Testing::ScopedEnvironment environment;
    QTemporaryDir home;
    std::unique_ptr<BrokerServices> services;
    // The export's save panel and the delete question, which a test answers.
    Actions::ArchivePrompts::ExportPanel exportPanel;
    // May stay unset, since prompts() tests it before the call. The export panel and the delete
    // question are called without such a test, so a test that exports or deletes has to set them
    // first.
    std::function<void(bool succeeded)> exportFinished;
    Actions::ArchivePrompts::DeleteQuestion confirmDelete;
    // Keeps every sheet shown and records every alert; the rest goes to the test's answers.
    Actions::ArchivePrompts prompts() {
        // The callbacks hold only this and look up the test's answers when they are called, so a
        // test can assign them after construction. It also lets prompts() run while members
        // declared further down, such as sheet and alerts, are not yet constructed. Because of the
        // captured pointer an ArchiveShell must stay where it was made.
        Actions::ArchivePrompts prompts;
        prompts.sheetShown = [this](QMessageBox& shown) { sheet = &shown; };
        prompts.alert = [this](QWidget*, const QString& message, const QString& informative) {
            // The informative text is joined with a bar only when there is one, so a plain alert
            // reads "No Session Archives Available" and one with details "No Session Archives
            // Available|Unreadable archives were kept on disk."
            alerts.push_back(message + (informative.isEmpty() ? QString() : "|" + informative));
        };
        prompts.exportPanel = [this](QWidget* parent, auto format, const QString& name) {
            return exportPanel(parent, format, name);
        };
        prompts.exportFinished = [this](bool succeeded) {
            if (exportFinished) exportFinished(succeeded);
        };
        prompts.confirmDelete = [this](QWidget* parent, const QString& message,
                                       const QString& informative) {
            return confirmDelete(parent, message, informative);
        };
        return prompts;
    }
    // Keeps the window and hands it the archive actions, as the application's delegate does.
    SessionArchiveMenuActions archiveMenu{prompts()};
    // Declared after archiveMenu, whose address it holds, so it is destroyed before it.
    Testing::RecordingWindowRegistry windows;
    TabContentView* tab = nullptr;
    TerminalWindow* window = nullptr;
    // Guarded pointer: it turns null when the pane is destroyed. Tests that move to another tab
    // assign it anew, because confirm reads the toast from this pane.
    QPointer<PaneView> pane;
    // The sheet shown last; null before the first one and again after that sheet is destroyed, so
    // bool(sheet) tells whether there is one to drive.
    QPointer<QMessageBox> sheet;
    QStringList alerts;
};

// Reads the file unchanged, without newline translation. A file that cannot be opened gives an
// empty string.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The tree of a tab with every leaf true: axes, ratios and leaf order.
OmbryLibrary::ArchivedLayoutTree shapeOf(TabContentView& tab) {
    // Replacing every pane by the same value leaves only the geometry, so trees of different
    // windows compare equal when they are split alike.
    return tab.layoutSnapshot().map([](PaneView*) { return true; });
}

// Opens the browser and picks the item whose text starts with the title.
bool openInBrowser(ArchiveShell& shell, const QString& title, const QString& buttonTitle) {
    // Forgetting the previous sheet makes the wait below end only when the browser shows a new
    // one.
    shell.sheet = nullptr;
    shell.window->perform("openSessionArchives:", 0);
    // With nothing to list the browser raises an alert and shows no sheet, so this runs to its
    // limit and returns false.
    if (!spinUntil([&] { return bool(shell.sheet); }, std::chrono::seconds(20))) return false;
    auto* list = shell.sheet->findChild<QComboBox*>();
    if (!list) return false;
    // Matches by prefix because an item's text goes on after the title. The first match is taken,
    // and findText gives -1 when there is none.
    const int index = list->findText(title, Qt::MatchStartsWith);
    if (index < 0) return false;
    // The selection has to be made before the click, since the button acts on the chosen item.
    list->setCurrentIndex(index);
    QPushButton* chosen = shell.button(buttonTitle);
    if (!chosen) return false;
    chosen->click();
    return true;
}

const QString saveArchive = QStringLiteral("Save Archive");
const QString saved = QStringLiteral("Session archive saved");

}  // namespace

TEST(SessionArchiveDisplay, LastOutputIsReviewedMaskedAndSealed) {
    ArchiveShell shell;
    ASSERT_TRUE(shell.ready());
    // A missing or empty token would make the masking checks meaningless, so the test stops here
    // without one.
    const auto token = Testing::sessionOf(shell.pane).terminalMCPToken();
    ASSERT_TRUE(token && !token->empty());
    // The shell expands the variable, so the token stands in the output but not in the command
    // line. The doubled backslashes reach printf as \n, which gives two output lines.
    ASSERT_TRUE(shell.run("printf 'archived-line one\\nbridge %s done\\n' \"$OMBRY_MCP_TOKEN\""));
    shell.window->perform("saveLastOutputArchive:", 0);
    ASSERT_TRUE(shell.sheet) << shell.pane->toastText().toStdString();
    EXPECT_EQ(shell.sheet->text(), QStringLiteral("Save Command Output"));
    // Exactly the filtered text of the masked output.
    const auto raw = lastPublicCommandOutput(*shell.pane);
    ASSERT_TRUE(raw);
    // Masking comes first and the filter second. The expected text is built with the same
    // functions from the raw output, so the sheet has to match it exactly and not just lack the
    // token.
    const std::string expected =
        OmbryLibrary::ModelInput::filteredOutput(Actions::maskedOutput(raw->second, *shell.pane),
                                                 raw->first.command, Actions::filterByteLimit)
            .text;
    // The filter alone keeps the token: the masking is what takes it out.
    EXPECT_NE(OmbryLibrary::ModelInput::filteredOutput(raw->second, raw->first.command,
                                                       Actions::filterByteLimit)
                  .text.find(*token),
              std::string::npos);
    const QString shown = shell.preview();
    EXPECT_EQ(shown.toStdString(), expected);
    EXPECT_TRUE(shown.contains(QString::fromUtf8("bridge \u2039masked\u203A done")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QString::fromStdString(*token)));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("archived-line one")));
    Testing::keepPicture(shell.sheet->grab().toImage(), "archive-review-sheet");
    // The spaces around the title are deliberate: the stored title below is expected without them.
    shell.sheet->findChild<QLineEdit*>()->setText(QStringLiteral("  Build log  "));
    ASSERT_TRUE(shell.confirm(saveArchive, saved)) << shell.alerts.join(';').toStdString();

    const auto inventory = shell.inventory();
    ASSERT_EQ(inventory.records.size(), 1u);
    EXPECT_EQ(inventory.records[0].title, "Build log");
    EXPECT_EQ(inventory.records[0].engineBuild, "ombry-text-v1");
    // Opens the archive again by its id, which proves that the sealed file can be read back and
    // holds exactly the text shown in the sheet.
    const auto payload = Actions::Location::current().openStore()->open(inventory.records[0].id);
    EXPECT_EQ(QString::fromStdString(payload.fallbackText), shown);
    // An archive of command output carries neither a layout nor a working directory.
    EXPECT_TRUE(payload.terminalState.empty());
    EXPECT_FALSE(payload.directory);
    const auto files = shell.archiveFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string sealed = fileBytes(files[0]);
    // The title is on the list as well as the output, so the descriptive data must be just as
    // unreadable in the file as the text.
    for (const auto& plain :
         std::vector<std::string>{"archived-line", "bridge", "masked", "Build log", *token})
        EXPECT_EQ(sealed.find(plain), std::string::npos) << plain;
}

// A command that clears the screen before it writes still has its output: what it wrote after the
// clear is the last output, to archive as to share.
TEST(SessionArchiveDisplay, OutputWrittenAfterAClearIsTheLastOutput) {
    ArchiveShell shell;
    ASSERT_TRUE(shell.ready());
    // An earlier command's output stands on the screen first, so the checks show that it does not
    // end up in the output of the one that clears.
    ASSERT_TRUE(shell.run("echo before-clear"));
    ASSERT_TRUE(shell.run("clear; echo hello")) << Testing::viewportOf(shell.pane);
    const auto last = lastPublicCommandOutput(*shell.pane);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->first.command, "clear; echo hello");
    // The output is the text alone, without the line break that echo adds.
    EXPECT_EQ(last->second, "hello");
    shell.window->perform("saveLastOutputArchive:", 0);
    ASSERT_TRUE(shell.sheet) << shell.pane->toastText().toStdString();
    EXPECT_EQ(shell.preview(), QStringLiteral("hello"));
    Testing::keepPicture(Testing::onScreen(shell.pane->window()), "archive-after-clear-window");
    Testing::keepPicture(shell.sheet->grab().toImage(), "archive-after-clear-sheet");
    shell.sheet->reject();
}

// Goes through the states in which saving is refused. Each one is undone before the next, so that
// a refusal has only the cause being tested.
TEST(SessionArchiveDisplay, RefusalsShowTheirToastAndWriteNothing) {
    ArchiveShell shell;
    ASSERT_TRUE(shell.ready());
    const QString refused =
        QStringLiteral("Archive output from a completed command at a public local prompt.");
    // Nothing has run yet.
    shell.window->perform("saveLastOutputArchive:", 0);
    EXPECT_EQ(shell.pane->toastText(), refused);

    // From here on there is output that could be archived, so the refusals below come from the
    // pane's state and not from a lack of output.
    ASSERT_TRUE(shell.run("echo public"));
    // Text on the command line.
    QTest::keyClicks(shell.pane->surface(), "echo typed");
    ASSERT_TRUE(spinUntil([&] { return !shell.pane->isAtEmptyLocalPrompt(); }));
    shell.window->perform("saveLastOutputArchive:", 0);
    EXPECT_EQ(shell.pane->toastText(), refused);
    // Ctrl+U makes bash drop the typed text, which brings the pane back to an empty prompt.
    QTest::keyClick(shell.pane->surface(), Qt::Key_U, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return shell.pane->isAtEmptyLocalPrompt(); }));

    // Private mode.
    shell.pane->togglePrivateSession();
    shell.window->perform("saveLastOutputArchive:", 0);
    EXPECT_EQ(shell.pane->toastText(), refused);
    shell.pane->togglePrivateSession();

    // Secure keyboard entry.
    AppDefaults::shared().set("secureKeyboardEntry", true);
    shell.window->perform("saveLastOutputArchive:", 0);
    EXPECT_EQ(shell.pane->toastText(), refused);
    AppDefaults::shared().set("secureKeyboardEntry", false);

    // Input hidden: a read -s waits for a password.
    shell.pane->focusSurface();
    QTest::keyClicks(shell.pane->surface(), "read -s secret");
    QTest::keyClick(shell.pane->surface(), Qt::Key_Return);
    // read -s turns the terminal's echo off, and the test waits until the session has noticed it.
    // The Return sent further down ends the read with an empty answer.
    ASSERT_TRUE(spinUntil([&] { return shell.pane->surfaceSession()->isInputHidden() == true; }));
    shell.window->perform("saveLastOutputArchive:", 0);
    EXPECT_EQ(shell.pane->toastText(), refused);
    QTest::keyClick(shell.pane->surface(), Qt::Key_Return);
    ASSERT_TRUE(Testing::ShellWindow::waitForPrompt(shell.pane));

    // Output the user excluded from sharing.
    ASSERT_TRUE(shell.run("echo excluded"));
    // The exclusion applies to the last command, hence the fresh echo before it. This case has a
    // toast of its own, because the pane is otherwise ready to archive.
    shell.window->perform("excludeLastCommandOutput:", 0);
    shell.window->perform("saveLastOutputArchive:", 0);
    EXPECT_EQ(shell.pane->toastText(),
              QStringLiteral("Output hidden in this pane and excluded from Ombry sharing."));

    // Checked once for all cases: no refusal opened a sheet or left an archive behind.
    EXPECT_FALSE(shell.sheet);
    EXPECT_TRUE(shell.archiveFiles().empty());
}

TEST(SessionArchiveDisplay, ArchiveAndCloseClosesASingleIdlePane) {
    ArchiveShell shell;
    // The guarded pointer turns null when the window is destroyed, which is how the test sees that
    // the tab really closed.
    QPointer<TerminalWindow> window = shell.window;
    ASSERT_TRUE(shell.reviewClose("closing-output")) << shell.pane->toastText().toStdString();
    EXPECT_EQ(shell.sheet->text(), QString::fromUtf8("Archive Reviewed Tab and Close\u2026"));
    EXPECT_EQ(shell.preview(), QStringLiteral("closing-output"));
    shell.button(QStringLiteral("Save Archive and Close Tab"))->click();
    // Unlike the other saves this one is not confirmed by a toast, since the pane goes away with
    // its tab. On failure the recorded alerts are printed instead.
    ASSERT_TRUE(spinUntil([&] { return !window; }, std::chrono::seconds(20)))
        << shell.alerts.join(';').toStdString();
    // Read after the window is gone, to show that closing the tab did not cost the archive. The
    // title field was left alone, so the record has the default title.
    const auto inventory = shell.inventory();
    ASSERT_EQ(inventory.records.size(), 1u);
    EXPECT_EQ(inventory.records[0].engineBuild, "ombry-reviewed-tab-v1");
    EXPECT_EQ(inventory.records[0].title, "Tab with Reviewed Output");
}

TEST(SessionArchiveDisplay, ArchiveAndCloseRefusesBusyTabs) {
    ArchiveShell shell;
    ASSERT_TRUE(shell.ready());
    // Gives the pane idle, archivable output, so that broadcasting, the editor and the second pane
    // are each the sole reason for a refusal.
    ASSERT_TRUE(shell.run("echo output"));
    const QString refused =
        QStringLiteral("Archive and close from a tab with one idle, public local shell.");
    // Broadcasting alone is enough to refuse, even with a single pane in the tab. It is switched
    // off again before the next case.
    shell.window->perform("toggleBroadcast:", 0);
    shell.window->perform("archiveReviewedTabAndClose:", 0);
    EXPECT_EQ(shell.pane->toastText(), refused);
    shell.window->perform("toggleBroadcast:", 0);

    // An open split editor below the pane.
    const std::string file = shell.home.filePath(QStringLiteral("draft.txt")).toStdString();
    std::ofstream(file) << "draft\n";
    ASSERT_TRUE(shell.tab->openEditorSplit(shell.pane, file, "/usr/bin/vi", [](std::int32_t) {}));
    shell.window->perform("archiveReviewedTabAndClose:", 0);
    // The toast is read from whichever pane has the focus, since opening the editor split can move
    // it away from shell.pane.
    EXPECT_EQ(shell.tab->focused()->toastText(), refused);
    PaneView* editor = nullptr;
    for (auto* each : shell.tab->panes())
        if (shell.tab->isEditorSplit(each)) editor = each;
    ASSERT_NE(editor, nullptr);
    // Ends the split with exit status 0. The tab must be back to one pane before the next case
    // adds a second shell.
    ASSERT_TRUE(shell.tab->completeEditorSplit(editor, 0));
    ASSERT_EQ(shell.tab->panes().size(), 1u);

    shell.window->splitRight();
    ASSERT_EQ(shell.tab->panes().size(), 2u);
    PaneView* second = shell.tab->focused();
    ASSERT_TRUE(Testing::ShellWindow::waitForPrompt(second));
    // Splitting leaves the focus on the new pane. It goes back to the one that ran the command, so
    // the refusal is due to the number of panes and not to missing output.
    shell.tab->focus(shell.pane, true);
    shell.window->perform("archiveReviewedTabAndClose:", 0);
    EXPECT_EQ(shell.pane->toastText(), refused);
    EXPECT_FALSE(shell.sheet);
}

TEST(SessionArchiveDisplay, InputAfterConfirmingLeavesTheTabOpenAndNothingSaved) {
    ArchiveShell shell;
    QPointer<TerminalWindow> window = shell.window;
    ASSERT_TRUE(shell.reviewClose("kept-open")) << shell.pane->toastText().toStdString();
    // The click returns before the final check has run. Nothing may spin the event loop between it
    // and the key below, or the save could go through before the input arrives.
    shell.button(QStringLiteral("Save Archive and Close Tab"))->click();
    // A key reaches the pane before the check that precedes saving.
    QTest::keyClick(shell.pane->surface(), Qt::Key_Space);
    EXPECT_TRUE(spinUntil([&] {
        return shell.pane->toastText() ==
               QStringLiteral("The tab or output changed. Review it again to save an archive.");
    }));
    // Both halves of the action must be dropped together: the tab stays and no archive is written.
    EXPECT_TRUE(window);
    EXPECT_TRUE(shell.archiveFiles().empty());
}

TEST(SessionArchiveDisplay, ReturnInTheCloseSheetCancels) {
    ArchiveShell shell;
    QPointer<TerminalWindow> window = shell.window;
    ASSERT_TRUE(shell.reviewClose("return-cancels")) << shell.pane->toastText().toStdString();
    // A pointer of its own to this sheet. After cancelling, the box may be deleted or just hidden,
    // and the wait accepts either.
    QPointer<QMessageBox> sheet = shell.sheet;
    // Return is sent to the title field, where a person would press it after naming the archive.
    // As this sheet closes the tab, the key must not confirm.
    QTest::keyClick(sheet->findChild<QLineEdit*>(), Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return !sheet || !sheet->isVisible(); }));
    // Gives a save or close started by mistake time to show itself before the checks that nothing
    // happened.
    spinFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(window);
    EXPECT_FALSE(std::filesystem::exists(shell.folder()));
}

// Without a keyring from the start: a child of its own on a bus with no Secret Service on it, since
// a process that reached the keyring once keeps its connection to it.
TEST(SessionArchiveDisplay, InChildWithoutAKeyringSavingEndsInTheKeychainAlert) {
    // In an ordinary run the variable is empty and the test skips itself. Only the parent test
    // below sets it, together with the address of its own bus.
    if (OmbryKeychain::Testing::childSetting("OMBRY_ARCHIVE_NO_KEYRING_CHILD").empty())
        GTEST_SKIP() << "runs as a child of "
                        "SessionArchiveDisplay.WithoutAKeyringSavingEndsInTheKeychainAlert";
    ArchiveShell shell(false);
    ASSERT_TRUE(shell.ready());
    ASSERT_TRUE(shell.run("echo no-keyring"));
    shell.window->perform("saveLastOutputArchive:", 0);
    ASSERT_TRUE(shell.sheet);
    shell.button(saveArchive)->click();
    EXPECT_TRUE(spinUntil([&] { return !shell.alerts.isEmpty(); }, std::chrono::seconds(20)));
    // value(0) gives an empty string when there is no alert, so a timeout above shows up as a
    // failed comparison and not as an access past the end of the list.
    EXPECT_EQ(shell.alerts.value(0), QStringLiteral("Session archives require an available keyring "
                                                    "(Secret Service) for this Ombry build."));
    // The failed save must not even have created the archive folder.
    EXPECT_FALSE(std::filesystem::exists(shell.folder()));
}

TEST(SessionArchiveDisplay, WithoutAKeyringSavingEndsInTheKeychainAlert) {
    // A bus of the test's own with no Secret Service on it and nothing it could start.
    QTemporaryDir bus;
    const OmbryKeychain::Testing::PrivateBusConfiguration configuration(bus.path().toStdString());
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + QString::fromStdString(configuration.file),
                  QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // The daemon prints its address on standard output, so readable output means that the line
    // passed to the child below has arrived.
    ASSERT_TRUE(daemon.waitForReadyRead(15000));
    // Runs this same test program again for the single child test, with the switch that enables it
    // and the private bus as its session bus.
    const auto run = OmbryKeychain::Testing::runSelf(
        "SessionArchiveDisplay.InChildWithoutAKeyringSavingEndsInTheKeychainAlert",
        {{"OMBRY_ARCHIVE_NO_KEYRING_CHILD", "1"},
         {"DBUS_SESSION_BUS_ADDRESS", daemon.readLine().trimmed().toStdString()}},
        false);
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    // The exit status is not enough, because a skipped test also ends with 0. The summary line
    // shows that the child really ran and passed.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    // --nofork keeps the daemon a direct child of this process, so killing it here ends the bus
    // itself, and the wait collects it.
    daemon.kill();
    daemon.waitForFinished();
}

TEST(SessionArchiveBrowserDisplay, AnAbsentFolderListsNothingAndCreatesNothing) {
    ArchiveShell shell;
    ASSERT_TRUE(shell.ready());
    shell.window->perform("openSessionArchives:", 0);
    // The browser answers with an alert in place of an empty list. Looking must have no side
    // effects, so the folder is still absent afterwards.
    ASSERT_TRUE(spinUntil([&] { return !shell.alerts.isEmpty(); }));
    EXPECT_EQ(shell.alerts.value(0), QStringLiteral("No Session Archives Available"));
    EXPECT_FALSE(shell.sheet);
    EXPECT_FALSE(std::filesystem::exists(shell.folder()));
}

TEST(SessionArchiveBrowserDisplay, TextArchiveViewsExportsAndDeletesAfterAsking) {
    ArchiveShell shell;
    ASSERT_TRUE(shell.ready());
    // \x27 is printf's way to write a quote inside the single-quoted format. The output is tag <b>
    // & 'quote', whose markup characters the HTML export has to escape.
    ASSERT_TRUE(shell.run("printf 'tag <b> & \\x27quote\\x27\\n'"));
    shell.window->perform("saveLastOutputArchive:", 0);
    ASSERT_TRUE(shell.sheet);
    // The reviewed text is the reference for what follows: the viewer and the plain text export
    // must both give back exactly this.
    const QString text = shell.preview();
    ASSERT_TRUE(text.contains(QStringLiteral("<b> &"))) << text.toStdString();
    shell.sheet->findChild<QLineEdit*>()->setText(QStringLiteral("Markup"));
    ASSERT_TRUE(shell.confirm(saveArchive, saved));

    ASSERT_TRUE(openInBrowser(shell, QStringLiteral("Markup \u00B7 Command Output \u00B7 "),
                              QStringLiteral("Open")));
    ASSERT_TRUE(spinUntil([&] {
        return shell.archiveMenu.viewer().window() &&
               shell.archiveMenu.viewer().window()->isVisible();
    }));
    QWidget* viewer = shell.archiveMenu.viewer().window();
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Markup \u00B7 Session Archive"));
    EXPECT_EQ(viewer->findChild<QPlainTextEdit*>()->toPlainText(), text);
    ASSERT_NE(shell.archiveMenu.viewer().exportButton(), nullptr);
    EXPECT_EQ(shell.archiveMenu.viewer().exportButton()->text(), QString::fromUtf8("Export\u2026"));
    Testing::keepPicture(Testing::onScreen(viewer), "archive-viewer");

    QTemporaryDir out;
    QStringList proposed;
    // Answers the save panel with a path in a temporary folder under the proposed name, and
    // records the names in order.
    shell.exportPanel = [&](QWidget*, auto, const QString& name) -> std::optional<QString> {
        proposed << name;
        return out.filePath(name);
    };
    int finished = 0;
    // A success adds 1 and a failure 100, so after one failed export the count is at least 100 and
    // neither wait below can be met.
    shell.exportFinished = [&](bool succeeded) { finished += succeeded ? 1 : 100; };
    const auto actions = shell.archiveMenu.viewer().exportButton()->menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    // The exports run one after the other, so the proposed names come in menu order: plain text
    // first, HTML second.
    actions[0]->trigger();
    ASSERT_TRUE(spinUntil([&] { return finished == 1; }));
    actions[1]->trigger();
    ASSERT_TRUE(spinUntil([&] { return finished == 2; }));
    EXPECT_EQ(proposed, QStringList({QStringLiteral("Ombry-Archive.txt"),
                                     QStringLiteral("Ombry-Archive.html")}));
    const auto plain =
        std::filesystem::path(out.filePath(QStringLiteral("Ombry-Archive.txt")).toStdString());
    const auto html =
        std::filesystem::path(out.filePath(QStringLiteral("Ombry-Archive.html")).toStdString());
    EXPECT_EQ(QString::fromStdString(fileBytes(plain)), text);
    // The angle brackets and the ampersand are escaped, so archived output cannot turn into markup
    // in the exported page.
    EXPECT_NE(fileBytes(html).find("&lt;b&gt; &amp;"), std::string::npos) << fileBytes(html);
    for (const auto& file : {plain, html}) {
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // Exports hold terminal output, so the files must be readable and writable by their owner
        // alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }

    QStringList asked;
    // Answers yes and records both texts of the question. Two strings in the list afterwards mean
    // that it was asked exactly once.
    shell.confirmDelete = [&](QWidget*, const QString& message, const QString& informative) {
        asked << message << informative;
        return true;
    };
    ASSERT_TRUE(openInBrowser(shell, QStringLiteral("Markup"), QString::fromUtf8("Delete\u2026")));
    ASSERT_TRUE(spinUntil([&] { return shell.archiveFiles().empty(); }));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], QString::fromUtf8("Delete \u201CMarkup\u201D?"));
    EXPECT_TRUE(asked[1].startsWith(QStringLiteral("The archive from ")));
    // The viewer that showed it closes once the deletion is reported back.
    EXPECT_TRUE(spinUntil([&] { return !shell.archiveMenu.viewer().archive(); }));
    // The list comes back, now empty.
    EXPECT_TRUE(spinUntil(
        [&] { return shell.alerts.contains(QStringLiteral("No Session Archives Available")); }));
}

TEST(SessionArchiveBrowserDisplay, LayoutsReopenAsFreshShellsWithTheirSplits) {
    ArchiveShell shell;
    ASSERT_TRUE(shell.ready());
    // The first split puts a pane beside the original and the second divides one of the two, so
    // the tree is nested and a reopened copy must get both axes right.
    shell.window->splitRight();
    shell.window->splitDown();
    ASSERT_EQ(shell.tab->panes().size(), 3u);
    for (auto* each : shell.tab->panes()) ASSERT_TRUE(Testing::ShellWindow::waitForPrompt(each));
    const auto tabShape = shapeOf(*shell.tab);
    shell.window->perform("saveTabLayoutArchive:", 0);
    ASSERT_TRUE(shell.sheet);
    EXPECT_TRUE(
        shell.sheet->informativeText().startsWith(QStringLiteral("Save the geometry of 3 panes.")));
    // confirm reads the toast from shell.pane, which therefore has to be the pane that has the
    // focus now, after the splits.
    shell.pane = shell.tab->focused();
    ASSERT_TRUE(shell.confirm(saveArchive, saved));

    TerminalWindow* second = shell.window->addTab(PaneLaunchRequest{});
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Testing::ShellWindow::waitForPrompt(second->content()->focused()));
    // Cleared so that the assertion after the next action cannot be met by the sheet of the first
    // save.
    shell.sheet = nullptr;
    second->perform("saveWindowLayoutArchive:", 0);
    ASSERT_TRUE(shell.sheet);
    shell.pane = second->content()->focused();
    ASSERT_TRUE(shell.confirm(saveArchive, saved));
    const auto inventory = shell.inventory();
    ASSERT_EQ(inventory.records.size(), 2u);

    // The tab layout: a new window of three fresh shells split the same way.
    auto before = Ombry::Testing::allTerminalWindows();
    shell.window = second;
    // The first half of the text is the default title and the second the kind of archive, which
    // here read the same.
    ASSERT_TRUE(openInBrowser(shell, QStringLiteral("Tab Layout \u00B7 Tab Layout"),
                              QStringLiteral("Open")));
    TerminalWindow* opened = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            // Looks at every window on each poll until one turns up that was not there before.
            for (auto* each : Ombry::Testing::allTerminalWindows())
                if (!before.contains(each)) opened = each;
            return opened != nullptr;
        },
        std::chrono::seconds(20)));
    ASSERT_EQ(opened->content()->panes().size(), 3u);
    // Only axes, ratios and leaf order are compared; the panes themselves are new shells.
    EXPECT_TRUE(OmbryLibrary::archivedLayoutTreesEqual(shapeOf(*opened->content()), tabShape));
    for (auto* each : opened->content()->panes())
        EXPECT_TRUE(Testing::ShellWindow::waitForPrompt(each));
    spinFor(std::chrono::milliseconds(300));
    Testing::keepPicture(Testing::onScreen(opened->content()->window()),
                         "archive-tab-layout-reopened");

    // The window layout: a new group of two tabs, the second selected.
    before = Ombry::Testing::allTerminalWindows();
    ASSERT_TRUE(openInBrowser(shell, QStringLiteral("Window Layout \u00B7 Window Layout"),
                              QStringLiteral("Open")));
    std::vector<TerminalWindow*> group;
    ASSERT_TRUE(spinUntil(
        [&] {
            // The condition runs many times, so the list is rebuilt on each pass; otherwise a
            // window found twice would count as two.
            group.clear();
            for (auto* each : Ombry::Testing::allTerminalWindows())
                if (!before.contains(each)) group.push_back(each);
            return group.size() == 2;
        },
        std::chrono::seconds(20)));
    // The order within the group comes from its tabs, not from the order in which the windows were
    // found. The first tab must have the three panes and the second its single one.
    const auto tabs = group.front()->tabbedWindows();
    ASSERT_EQ(tabs.size(), 2);
    auto* first = qobject_cast<TerminalWindow*>(tabs[0]);
    auto* last = qobject_cast<TerminalWindow*>(tabs[1]);
    EXPECT_TRUE(OmbryLibrary::archivedLayoutTreesEqual(shapeOf(*first->content()), tabShape));
    EXPECT_EQ(last->content()->panes().size(), 1u);
    // The window layout was saved from the second tab, and that tab is the selected one again
    // after reopening.
    EXPECT_EQ(first->tabGroup()->selectedWindow(), last);
    EXPECT_TRUE(Testing::ShellWindow::waitForPrompt(last->content()->focused()));
    spinFor(std::chrono::milliseconds(300));
    Testing::keepPicture(Testing::onScreen(last->content()->window()),
                         "archive-window-layout-reopened");
}

TEST(SessionArchiveBrowserDisplay, DamagedLayoutArchivesOpenNothing) {
    ArchiveShell shell;
    ASSERT_TRUE(shell.ready());
    // Writes through the store itself, so the archives are properly sealed and listed, and only
    // the layout inside them is damaged.
    const auto store = Actions::Location::current().openStore();
    for (const char* tag : {"ombry-tab-layout-v1", "ombry-window-layout-v1"}) {
        OmbryLibrary::SessionArchivePayload payload;
        payload.capturedAt = 1;
        // The tag marks the kind of archive, so the same broken content leads to the tab message
        // for one and the window message for the other.
        payload.engineBuild = tag;
        payload.title = std::string("Damaged ") + tag;
        // JSON cut off in the middle of an array, which no parser can complete.
        const std::string garbage = "{\"root\": [1, 2";
        payload.terminalState.assign(garbage.begin(), garbage.end());
        store->save(payload, VarekAICore::UUID::random());
    }
    const auto before = Ombry::Testing::allTerminalWindows().size();
    ASSERT_TRUE(openInBrowser(shell, QStringLiteral("Damaged ombry-tab"), QStringLiteral("Open")));
    // The alerts are counted up from one to two, so each archive must raise exactly one of its
    // own.
    ASSERT_TRUE(spinUntil([&] { return shell.alerts.size() == 1; }));
    EXPECT_EQ(shell.alerts[0],
              QStringLiteral("This archive does not contain a supported tab layout."));
    ASSERT_TRUE(
        openInBrowser(shell, QStringLiteral("Damaged ombry-window"), QStringLiteral("Open")));
    ASSERT_TRUE(spinUntil([&] { return shell.alerts.size() == 2; }));
    EXPECT_EQ(shell.alerts[1],
              QStringLiteral("This archive does not contain a supported window layout."));
    // Leaves time for a window opened in spite of the alert to appear before the count is
    // compared.
    spinFor(std::chrono::milliseconds(200));
    EXPECT_EQ(Ombry::Testing::allTerminalWindows().size(), before);
}

TEST(SessionArchiveDisplay, APaneInsideSshIsRefused) {
    ArchiveShell shell;
    OmbryLibrary::Testing::LoopbackSSHD server;
    ASSERT_TRUE(shell.ready());
    // Leaves local output that could be archived, so the refusal further down is caused by the ssh
    // session.
    ASSERT_TRUE(shell.run("echo before-ssh"));
    shell.pane->focusSurface();
    // -tt makes ssh ask for a terminal on the remote side, so an interactive shell runs there.
    QTest::keyClicks(shell.pane->surface(),
                     QString::fromStdString(server.sshWrapper() + " -tt " +
                                            OmbryLibrary::Testing::LoopbackSSHD::alias));
    QTest::keyClick(shell.pane->surface(), Qt::Key_Return);
    // Typed without waiting for the remote prompt. The typed line shows the formula, so remote-42
    // can only come from a shell that evaluated it.
    QTest::keyClicks(shell.pane->surface(), "echo remote-$((6*7))");
    QTest::keyClick(shell.pane->surface(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return Testing::viewportShows(shell.pane, "remote-42"); },
                          std::chrono::seconds(30)))
        << Testing::viewportOf(shell.pane);
    shell.window->perform("saveLastOutputArchive:", 0);
    EXPECT_EQ(shell.pane->toastText(),
              QStringLiteral("Archive output from a completed command at a public local prompt."));
    EXPECT_FALSE(shell.sheet);
    EXPECT_FALSE(std::filesystem::exists(shell.folder()));
    // Leaves the remote shell and waits for the local prompt, so the pane is idle again before
    // everything is closed.
    QTest::keyClicks(shell.pane->surface(), "exit");
    QTest::keyClick(shell.pane->surface(), Qt::Key_Return);
    EXPECT_TRUE(Testing::ShellWindow::waitForPrompt(shell.pane));
}

TEST(SessionArchiveBrowserDisplay, AReviewedTabReopensWithItsTextBesideTheNewWindow) {
    ArchiveShell shell;
    ASSERT_TRUE(shell.ready());
    ASSERT_TRUE(shell.run("echo reviewed-text"));
    shell.window->perform("saveReviewedTabArchive:", 0);
    ASSERT_TRUE(shell.sheet) << shell.pane->toastText().toStdString();
    EXPECT_EQ(shell.sheet->text(), QStringLiteral("Archive Tab with Reviewed Output"));
    ASSERT_TRUE(shell.confirm(saveArchive, saved));

    const auto before = Ombry::Testing::allTerminalWindows();
    ASSERT_TRUE(openInBrowser(
        shell, QStringLiteral("Tab with Reviewed Output \u00B7 Tab with Reviewed Output"),
        QStringLiteral("Open")));
    TerminalWindow* opened = nullptr;
    // Two things have to appear, in no fixed order: the new terminal window and the viewer with
    // the text. The wait ends when both are there.
    ASSERT_TRUE(spinUntil(
        [&] {
            for (auto* each : Ombry::Testing::allTerminalWindows())
                if (!before.contains(each)) opened = each;
            return opened != nullptr && shell.archiveMenu.viewer().window() &&
                   shell.archiveMenu.viewer().window()->isVisible();
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(opened->content()->panes().size(), 1u);
    QWidget* viewer = shell.archiveMenu.viewer().window();
    // The saved text is shown in the viewer; the reopened pane is a fresh shell with a prompt of
    // its own.
    EXPECT_EQ(viewer->findChild<QPlainTextEdit*>()->toPlainText(), QStringLiteral("reviewed-text"));
    // Not a text archive: nothing to export.
    EXPECT_EQ(shell.archiveMenu.viewer().exportButton(), nullptr);
    EXPECT_TRUE(Testing::ShellWindow::waitForPrompt(opened->content()->focused()));
}

TEST(SessionArchiveBrowserDisplay, UnreadableArchivesAreCountedNeverShown) {
    ArchiveShell shell;
    ASSERT_TRUE(shell.ready());
    // Opened first because the lambda below writes its files straight into the store's folder.
    const auto store = Actions::Location::current().openStore();
    const auto unreadable = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // Only the content is wrong: the file has a name made by the store's own fileName and
            // is readable and writable by its owner.
            const auto file = shell.folder() / OmbryLibrary::SessionArchiveStore::fileName(
                                                   VarekAICore::UUID::random());
            std::ofstream(file) << "not an archive";
            std::filesystem::permissions(
                file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
    };
    // With one bad file and no good one the browser shows an alert and no list. The damaged file
    // is mentioned there without a number.
    unreadable(1);
    shell.window->perform("openSessionArchives:", 0);
    ASSERT_TRUE(spinUntil([&] { return !shell.alerts.isEmpty(); }));
    EXPECT_EQ(shell.alerts[0], QStringLiteral("No Session Archives Available|Unreadable archives "
                                              "were kept on disk."));

    // Two more bad files beside the first make the 3 that the sheet reports below; none of them
    // was removed by the earlier browsing.
    unreadable(2);
    for (const char* title : {"First", "Second"}) {
        OmbryLibrary::SessionArchivePayload payload;
        payload.capturedAt = 1;
        payload.engineBuild = "ombry-text-v1";
        payload.title = title;
        payload.fallbackText = "text";
        store->save(payload, VarekAICore::UUID::random());
    }
    shell.window->perform("openSessionArchives:", 0);
    ASSERT_TRUE(spinUntil([&] { return bool(shell.sheet); }));
    EXPECT_EQ(shell.sheet->informativeText(),
              QStringLiteral("3 unreadable archives were kept on disk."));
    auto* list = shell.sheet->findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    // Only the two archives that can be read are offered for choosing.
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->accessibleName(), QStringLiteral("Session archive"));
}
