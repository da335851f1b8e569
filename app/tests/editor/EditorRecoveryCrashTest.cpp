/*
 * Checks that a draft survives its editor's process being killed. The test program plays both
 * parts: the parent test starts the program again for InChildEditsUntilKilled alone and hands it
 * paths and a key name as settings. The child types, waits until its draft is saved and writes a
 * marker file; the parent waits for the marker, kills and collects the child, then recovers from
 * the same folder. Both sides need the same folder and bundle identifier to reach the same drafts.
 */
#include <signal.h>
#include <sys/wait.h>

#include <QTextCursor>

#include "app/tests/editor/EditorRecoveryFixture.h"

using namespace Ombry;
using Ombry::Testing::EditorRecoveryFixture;
using Choice = EditorRecoveryDialogs::BrowserChoice;
using Result = EditResponse::Result;
namespace fs = std::filesystem;

namespace {

// These names are shared by the parent, which sets them, and the child, which reads them.
constexpr const char* folderSetting = "OMBRY_RECOVERY_CRASH_FOLDER";
constexpr const char* fileSetting = "OMBRY_RECOVERY_CRASH_FILE";
constexpr const char* markerSetting = "OMBRY_RECOVERY_CRASH_MARKER";
constexpr const char* bundleSetting = "OMBRY_RECOVERY_CRASH_BUNDLE";

std::string setting(const char* name) {
    return OmbryKeychain::Testing::childSetting(name);
}

// The service over a given folder, keyed on the (shared) test keyring under a given name.
std::unique_ptr<EditorRecoveryService> serviceOver(const fs::path& folder,
                                                   const std::string& bundle) {
    EditorRecoveryService::OpeningInputs inputs;
    inputs.folder = folder;
    inputs.accessGroup = "V4R3KLAB01.com.vareklab.ombry";
    inputs.bundleIdentifier = bundle;
    // The inputs are captured by value, so the opening function does not depend on this function's
    // locals.
    return std::make_unique<EditorRecoveryService>(
        [inputs] { return EditorRecoveryService::open(inputs); });
}

using EditorRecoveryCrashTest = EditorRecoveryFixture;

// The child: opts in, edits, and waits to be killed once its draft is saved.
TEST_F(EditorRecoveryCrashTest, InChildEditsUntilKilled) {
    // Without a marker setting the test was not started by the parent, and there would be nobody
    // to kill it.
    if (setting(markerSetting).empty()) GTEST_SKIP() << "runs in a child process";
    // Replaces the fixture's editors, whose schedulers wait on the manual clock. Nothing advances
    // that clock here, so the saves would never come due.
    makeEditors(nullptr);
    // Must precede openWindow, which hands the window a plain pointer to the current service.
    recovery = serviceOver(setting(folderSetting), setting(bundleSetting));
    TextEditorWindow* window = openWindow(setting(fileSetting));
    ASSERT_TRUE(window);
    window->recoveryToggle()->click();
    for (const char* part : {"unsaved ", "text ", "before the crash"}) {
        // Each piece goes after the text already there, so the parent can expect them joined in
        // order.
        window->textView()->moveCursor(QTextCursor::End);
        window->textView()->insertPlainText(QString::fromUtf8(part));
    }
    ASSERT_TRUE(
        Testing::spinUntil([&] { return window->recoveryStatus() == "encrypted recovery saved"; },
                           std::chrono::seconds(60)))
        << window->statusToolTip().toStdString();
    // Written only after the saved status, so the parent cannot kill the child before its draft is
    // stored.
    std::ofstream(setting(markerSetting)) << "saved";
    Testing::spinFor(std::chrono::minutes(5));  // killed before this ends
    FAIL() << "not killed";
}

TEST_F(EditorRecoveryCrashTest, aKilledEditorsDraftIsRecoveredAndTheOriginalNeverWritten) {
    const auto file = writeFile("crash.txt", "saved text\n");
    const auto marker = temporary.path / "marker";
    // The process id keeps the keys of test runs going on at the same time apart.
    const auto bundle = "test.recovery.crash." + std::to_string(::getpid());
    auto child =
        OmbryKeychain::Testing::startSelf("EditorRecoveryCrashTest.InChildEditsUntilKilled",
                                          {{folderSetting, drafts.string()},
                                           {fileSetting, file.string()},
                                           {markerSetting, marker.string()},
                                           {bundleSetting, bundle}},
                                          true);
    // The result is kept and asserted later, because the child has to be killed and collected even
    // if no marker appeared. The 90 seconds exceed the child's own limit of 60 for saving.
    const bool saved =
        Testing::spinUntil([&] { return fs::exists(marker); }, std::chrono::seconds(90));
    ::kill(child.pid, SIGKILL);
    const auto run = OmbryKeychain::Testing::finish(child);
    ASSERT_TRUE(saved) << run.output << run.errors;
    EXPECT_TRUE(WIFSIGNALED(run.exitStatus) || run.exitStatus != 0);
    // The killed child's lock went with it: wait until the folder is free.
    recovery = serviceOver(drafts, bundle);
    dialogs->browserAnswer = {Choice::recover, 0};
    // A run that is offered no draft leaves browsed empty, so the browser is started again until
    // one run lists something.
    ASSERT_TRUE(Testing::spinUntil([&] {
        editors->showRecoveryBrowser(windowServices());
        Testing::spinUntil([this] { return !editors->recoveryBrowserRunning(); });
        return !dialogs->browsed.empty();
    }));
    ASSERT_EQ(dialogs->browsed.back().size(), 1);
    TextEditorWindow* window = editors->find(QString::fromStdString(file.string()));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->textView()->toPlainText(), "saved text\nunsaved text before the crash");
    EXPECT_EQ(window->recoveryStatus(), "recovered encrypted draft");
    EXPECT_EQ(OmbryLibrary::Testing::contentsOf(file), "saved text\n");
    // Closing this way leaves the draft stored; the second half recovers it again.
    editors->closeAllForTermination();
    // Deferred deletions wait for an event loop, so they are delivered by hand before the next
    // run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The file changed since: the draft goes into "<name>.recovered".
    writeFile("crash.txt", "changed by someone else\n");
    const auto separate = temporary.path / "crash.txt.recovered";
    dialogs->recoveredFile = QString::fromStdString(separate.string());
    browse();
    EXPECT_EQ(dialogs->proposedNames.back(), "crash.txt.recovered");
    window = editors->find(QString::fromStdString(separate.string()));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->textView()->toPlainText(), "saved text\nunsaved text before the crash");
    EXPECT_EQ(OmbryLibrary::Testing::contentsOf(file), "changed by someone else\n");
    EXPECT_FALSE(fs::exists(separate));
}

}  // namespace
