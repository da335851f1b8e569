// Commands finished in real zsh and bash panes reach the application's encrypted history.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "OmbryLibrary/tests/support/ScopedEnvironment.h"
#include "app/session/ApplicationHistoryFeed.h"
#include "app/session/OmbrySession.h"
#include "app/tests/support/ShellContext.h"
#include "platform/keychain/testing/TestKeyring.h"

using namespace Ombry;

namespace {

namespace fs = std::filesystem;

void run(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The application's history feed takes the keyring and folders of the moment it is made, and the
// test keyring is the process's: the test runs in a child of its own, so no earlier test set them.
class PaneHistoryChild : public ::testing::Test {
  protected:
    void SetUp() override {
        // In a normal run the variable is not set, and the test skips before it makes a folder or
        // touches the environment.
        if (OmbryKeychain::Testing::childSetting("OMBRY_PANE_HISTORY_CHILD").empty())
            GTEST_SKIP() << "runs as a child of PaneHistoryTest.commandsOfZshAndBashPanesAreKeptEncrypted";
        char pattern[] = "/tmp/ombry-pane-history-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
        // The shared feed keeps its files and settings in this test's folder only.
        environment.set("HOME", root.string());
        environment.set("XDG_DATA_HOME", (root / "data").string());
        environment.set("XDG_CONFIG_HOME", (root / "config").string());
        environment.set("OMBRY_CONFIG", (root / "config/ombry/ombry.toml").string());
        // The keyring has to be in place before the feed is first used, because the feed keeps the
        // one it finds then.
        OmbryKeychain::Testing::TestKeyring::shared();
        // HOME now points to an empty folder, so the identity and the branch name "main" are given
        // with the command and do not depend on the machine's settings.
        const std::string git = "git -c user.name=t -c user.email=t@t -c init.defaultBranch=main ";
        run(git + "init -q " + (root / "plain").string());
        // The worktree made next needs a commit to start from, even an empty one.
        run(git + "-C " + (root / "plain").string() + " commit -q --allow-empty -m one");
        run(git + "-C " + (root / "plain").string() + " worktree add -q -b topic " +
            (root / "tree").string());
        run(git + "init -q " + (root / "detached").string());
        run(git + "-C " + (root / "detached").string() + " commit -q --allow-empty -m one");
        // HEAD now holds the commit hash itself and no branch name.
        run(git + "-C " + (root / "detached").string() + " checkout -q --detach");
        // A folder outside any repository, for entries without a repository root.
        fs::create_directories(root / "none");
    }
    void TearDown() override {
        // TearDown also runs after a skip, when root is still empty. The error code form keeps a
        // failed removal from throwing.
        std::error_code ignored;
        fs::remove_all(root, ignored);
        environment.restore();
    }

    // Starts a shell whose finished commands go to the shared feed through its recorder. Exit
    // status and events are ignored, since the test watches the history alone.
    std::shared_ptr<OmbrySession> pane(const std::string& shell) {
        auto context = Testing::shellContext(root.string(), shell, true);
        auto session = OmbrySession::make({}, context, history.recorder());
        session->start([](std::int32_t) {}, [](const TermMux::PaneHostEvent&) {});
        return session;
    }

    // Polls every 20 milliseconds for up to 60 seconds and then asks once more, so a condition
    // that came true during the last sleep still counts.
    static bool eventually(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return condition();
    }

    OmbryLibrary::Testing::ScopedEnvironment environment;
    fs::path root;
    // The application's feed, made in the test's folders at its first use.
    ApplicationHistoryFeed history;
};

TEST_F(PaneHistoryChild, InChildCommandsOfZshAndBashPanesAreKeptEncrypted) {
    auto& history = this->history.feed();
    // Checked before anything is typed, so that a store that does not open ends the test here with
    // its own message and not later as a timeout.
    ASSERT_TRUE(history.waitForStorage(std::chrono::seconds(60)));
    ASSERT_TRUE(history.isStoreOpen()) << history.statusMessage();

    struct Step {
        std::string folder;
        std::string command;
        int exitCode;
        std::optional<std::string> branch;
    };
    std::vector<Step> steps;
    // Four folders and three exit codes run at different rates and so mix: step 5 runs in "tree"
    // and exits with 2, step 9 runs there too and exits with 0.
    for (int index = 0; index < 10; ++index) {
        const char* folders[] = {"plain", "tree", "detached", "none"};
        const std::string folder = folders[index % 4];
        // The command is echoed with the shell's name in front later on; the subshell sets the
        // exit code without ending the pane's shell.
        steps.push_back(
            {folder,
             "pane-marker-" + std::to_string(index) + "; (exit " + std::to_string(index % 3) + ")",
             index % 3, std::nullopt});
    }
    std::vector<std::string> expected;
    int recorded = 0;
    for (const std::string shell : {"/usr/bin/zsh", "/bin/bash"}) {
        auto session = pane(shell);
        // The first prompt reports the folder; typing starts after it.
        ASSERT_TRUE(eventually([&] { return session->history().currentDirectory().has_value(); }));
        // Types a line and waits until the feed holds as many entries as lines were typed in both
        // shells so far, so the next line cannot overtake the last. Two shells with ten steps of
        // two lines make 40, within the 100 asked for.
        const auto type = [&](const std::string& line) {
            session->sendText(line + "\r");
            ++recorded;
            return eventually([&] {
                return history.entriesOrMemory(100).size() >= static_cast<std::size_t>(recorded);
            });
        };
        for (const auto& step : steps) {
            const auto command = "echo " + fs::path(shell).filename().string() + "-" + step.command;
            ASSERT_TRUE(type("cd " + (root / step.folder).string())) << history.statusMessage();
            ASSERT_TRUE(type(command)) << history.statusMessage();
            expected.push_back(command);
        }
        session->sendText("exit\r");
    }
    std::vector<OmbryLibrary::HistoryEntry> markers;
    // The cd lines are in the history too and are left out here; one marked command for each of
    // ten steps in two shells leaves 20.
    for (const auto& entry : history.recentEntries(100)) {
        if (entry.command.find("pane-marker-") != std::string::npos) markers.push_back(entry);
    }
    ASSERT_EQ(markers.size(), 20u);
    // A detached HEAD has no branch name, so the first seven characters of its hash are expected
    // instead.
    const std::string detachedHead = [&] {
        std::string head = contentsOf(root / "detached/.git/HEAD");
        return head.substr(0, 7);
    }();
    for (std::size_t index = 0; index < markers.size(); ++index) {
        const auto& entry = markers[index];
        // The entries come in typing order, zsh first: marker 13 is step 3 of bash, run in "none".
        const auto& step = steps[index % steps.size()];
        EXPECT_EQ(entry.command, expected[index]);
        // The folder is expected with its symbolic links resolved.
        EXPECT_EQ(entry.cwd, fs::canonical(root / step.folder).string()) << entry.command;
        EXPECT_EQ(entry.exitCode, step.exitCode) << entry.command;
        EXPECT_EQ(entry.host, OmbryLibrary::HistoryFeed::systemHostName());
        EXPECT_TRUE(entry.duration && *entry.duration >= 0);
        if (step.folder == "plain") {
            EXPECT_EQ(entry.gitBranch, "main");
        }
        // A linked worktree counts as its own root, not the repository "plain" it was made from.
        if (step.folder == "tree") {
            EXPECT_EQ(entry.gitBranch, "topic");
            EXPECT_EQ(entry.repoRoot, fs::canonical(root / "tree").string());
        }
        if (step.folder == "detached") {
            EXPECT_EQ(entry.gitBranch, detachedHead);
        }
        if (step.folder == "none") {
            EXPECT_FALSE(entry.repoRoot);
        }
    }
    // None of the commands lies in the clear in the database or its companions.
    std::string files;
    for (const auto& file : fs::directory_iterator(root / "data/ombry"))
        files += contentsOf(file.path());
    // The marker is part of all 20 commands, so one plain copy is enough to fail this.
    EXPECT_EQ(files.find("pane-marker"), std::string::npos);
}

// Runs this test program again for the one fixture test above, so the keyring and feed belong to a
// fresh process.
TEST(PaneHistoryTest, commandsOfZshAndBashPanesAreKeptEncrypted) {
    const auto run = OmbryKeychain::Testing::runSelf(
        "PaneHistoryChild.InChildCommandsOfZshAndBashPanesAreKeptEncrypted",
        {{"OMBRY_PANE_HISTORY_CHILD", "1"}}, false);
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    // A child that skipped would also exit with 0, so the output has to say that one test passed.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

}  // namespace
