/*
 * Checks how a configuration folder is judged before it is used, with real folders whose mode,
 * owner or mount state is changed on disk. The first test compares the optional message of
 * checkFolder with its exact wording. The second calls makeStore on a small file system remounted
 * read-only and follows reads and writes through the store it returns. The last opens a terminal
 * window with a message sheet and expects the shell behind it to go on working.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "common/testing/SmallFileSystem.h"

#include "app/profile/AppDefaults.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"

namespace fs = std::filesystem;
using Ombry::AppDefaults;

// Ending for folders whose saved settings can still be read: writable by others, not writable by
// the owner, owned by someone else, or on a read-only file system.
constexpr const char* withSaved =
    "Ombry applies the saved settings and keeps changes for this session only.";
// Ending for a folder that cannot be entered and for a path that is a plain file, where no saved
// settings can be reached.
constexpr const char* withDefaults =
    "Ombry runs with default settings and keeps changes for this session only.";

// Each refused folder is named with the cause found and the settings Ombry runs with.
TEST(AppDefaultsTest, ConfigurationFolderChecks) {
    // mkdtemp writes the final name over the six X characters, so it needs a modifiable buffer
    // that outlives the call.
    std::string pattern = (fs::temp_directory_path() / "ombry-config-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    const std::string named = "The configuration folder \u201C" + folder.string() + "\u201D ";
    struct Case {
        const char* what;
        mode_t mode;
        // Without a value the folder is accepted.
        std::optional<std::string> problem;
    };
    // 0770 and 0777 carry write bits beyond the owner's, 0755 does not. 0600 lacks the owner's
    // search bit and 0500 the owner's write bit. The rows are the same when run as root, whom
    // access checks would let through, so the mode itself has to decide.
    const Case cases[] = {
        {"private", 0700, std::nullopt},
        {"group-writable", 0770,
         named + "can be written by other users (its mode is 0770). " + withSaved},
        {"world-writable", 0777,
         named + "can be written by other users (its mode is 0777). " + withSaved},
        {"not enterable", 0600, named + "cannot be read (its mode is 0600). " + withDefaults},
        {"not writable", 0500, named + "is not writable (its mode is 0500). " + withSaved},
        {"readable by others, writable by the owner only", 0755, std::nullopt},
    };
    // chmod sets the bits exactly, while a mode given at creation is cut by the umask: 0777 could
    // arrive as 0755.
    for (const auto& c : cases) {
        ::chmod(folder.c_str(), c.mode);
        EXPECT_EQ(AppDefaults::checkFolder(folder.string()), c.problem) << c.what;
    }
    ::chmod(folder.c_str(), 0700);
    // A folder that does not exist gives no message.
    EXPECT_FALSE(AppDefaults::checkFolder((folder / "missing").string()));
    auto file = folder / "file";
    std::ofstream(file) << "x";
    EXPECT_EQ(AppDefaults::checkFolder(file.string()),
              "The configuration folder \u201C" + file.string() + "\u201D is not a folder. " +
                  withDefaults);
    // Giving a folder to another user takes root's rights. Its mode is 0700, which passes above,
    // so the owner is the one thing left to report.
    if (::getuid() == 0) {
        const fs::path foreign = folder / "foreign";
        fs::create_directory(foreign);
        ::chmod(foreign.c_str(), 0700);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_EQ(AppDefaults::checkFolder(foreign.string()),
                  "The configuration folder \u201C" + foreign.string() +
                      "\u201D belongs to another user. " + withSaved);
    }
    fs::remove_all(folder);
}

// A read-only configuration folder is named as such, and the run starts from the defaults saved
// in it: they are in force, changes land in a private temporary store, the folder is untouched.
TEST(AppDefaultsTest, AReadOnlyFolderIsToldAndItsSavedDefaultsApply) {
    std::string pattern = (fs::temp_directory_path() / "ombry-config-XXXXXX").string();
    const fs::path root = ::mkdtemp(pattern.data());
    const fs::path folder = root / "small";
    // The body returns an empty string on success, or text naming the first mismatch, which is
    // expected back in run.failure.
    const auto run = OmbryCommon::Testing::withSmallFileSystem(
        folder, 64 * 1024, [&]() -> std::string {
            // This has to be saved before the remount, after which nothing can be written here.
            OmbryDefaults::UserDefaults(folder / "defaults.json").set("layout.arrangeHintShown", true);
            if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return std::string("remount: ") + std::strerror(errno);
            std::optional<std::string> problem;
            // The second argument is where the temporary store's own folder is made.
            const auto store = AppDefaults::makeStore(folder, root, problem);
            const std::string expected = "The configuration folder \u201C" + folder.string() +
                                         "\u201D is on a read-only file system. " + withSaved;
            if (problem != expected) return "told: " + problem.value_or("nothing");
            // Both a stored false and an absent value differ from true, so either one fails here.
            if (store->boolean("layout.arrangeHintShown") != true) return "saved value not applied";
            store->set("menuBarActivity.enabled", false);
            if (store->writeFailure()) return "the temporary store failed";
            // The file has to lie exactly two levels down, as in root/private folder/file.
            if (store->file().parent_path().parent_path() != root) return "stored in " + store->file().string();
            // A new UserDefaults reads the file on disk, so the value just set in the temporary
            // store cannot hide a write to the folder.
            if (OmbryDefaults::UserDefaults(folder / "defaults.json").object("menuBarActivity.enabled"))
                return "the read-only folder was written";
            return {};
        });
    if (!run.available) GTEST_SKIP() << run.failure;
    EXPECT_EQ(run.failure, "");
    fs::remove_all(root);
}

TEST(AppDefaultsTest, AProblemIsShownOnTheWindowWhichStillWorks) {
    Ombry::Testing::qtApp();
    Ombry::Testing::useBashPanes();
    auto* tab = Ombry::TabContentView::open(Ombry::Testing::testTabServices(),
                                            Ombry::Testing::testWorkspace(), {}, {640, 400});
    auto* window = Ombry::TerminalWindow::make(tab);
    window->makeKeyAndOrderFront();
    window->showSheetMessage("The configuration folder “/x” cannot be read.");
    ASSERT_NE(window->attachedSheet(), nullptr);
    EXPECT_TRUE(window->attachedSheet()->isVisible());
    // The pane behind the sheet runs its shell.
    auto& session = Ombry::Testing::bashOf(tab->focused());
    // The prompt's "$ " in the output shows that the shell has started and been read while the
    // sheet is up.
    EXPECT_TRUE(Ombry::Testing::spinUntil(
        [&] { return session.output().find("$ ") != std::string::npos; }));
    window->close();
}
