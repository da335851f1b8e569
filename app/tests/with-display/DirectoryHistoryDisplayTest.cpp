// Directory history in real integrated shells: folders reported through OSC 7 are recorded
// only from the shell's own primary screen and this machine, back and forward stage
// "cd -- <folder>" that lands in the right folder on Return, and "cd to" refuses a folder name
// that would type control characters.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <algorithm>
#include <filesystem>

#include "TermEngine/engine/TerminalEngine.h"
#include "app/pane/DirectoryStaging.h"
#include "app/tests/support/IntegratedBashTab.h"
#include "app/tests/support/PaneScreen.h"

using namespace Ombry;
using Ombry::Testing::sessionOf;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;
using Ombry::Testing::viewportShows;
namespace fs = std::filesystem;

namespace {

struct ShellPane {
    explicit ShellPane(const std::string& shell) : tab({900, 480}, shell), pane(tab.pane) {}

    bool ready() {
        if (!tab.ready()) return false;
        pane->focusSurface();
        return true;
    }
    void type(const std::string& text) {
        QTest::keyClicks(pane->surface(), QString::fromStdString(text));
    }
    // Presses Return and waits for the next prompt.
    bool run() {
        pane->model().atPrompt = false;
        QTest::keyClick(pane->surface(), Qt::Key_Return);
        return spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(30));
    }
    bool runLine(const std::string& line) {
        type(line);
        return run();
    }
    bool isCurrent(const fs::path& folder) {
        return spinUntil(
            [&] { return pane->model().directoryHistory.current() == folder.string(); });
    }
    bool inTrail(const std::string& folder) const {
        const auto& trail = pane->model().directoryHistory.trail();
        return std::find(trail.begin(), trail.end(), folder) != trail.end();
    }
    fs::path home() const { return tab.home.path().toStdString(); }

    Ombry::Testing::IntegratedBashTab tab;
    PaneView* pane;
};

class DirectoryHistoryShells : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(DirectoryHistoryShells, BackAndForwardStageACdThatLandsOnReturn) {
    ShellPane shell(GetParam());
    ASSERT_TRUE(shell.ready());
    std::vector<fs::path> folders;
    for (const char* name : {"one", "two words", "-three"}) {
        folders.push_back(shell.home() / name);
        fs::create_directory(folders.back());
        ASSERT_TRUE(shell.runLine("cd '" + folders.back().string() + "'"));
        ASSERT_TRUE(shell.isCurrent(folders.back())) << viewportOf(shell.pane);
    }
    const std::size_t arrived = shell.pane->model().directoryHistory.index();

    shell.pane->perform("stagePreviousDirectory:", 0);
    const std::string staged = "cd -- '" + folders[1].string() + "'";
    ASSERT_TRUE(spinUntil([&] { return viewportShows(shell.pane, staged); }))
        << viewportOf(shell.pane);
    EXPECT_EQ(shell.pane->toastText(), DirectoryStaging::insertedToast);
    EXPECT_TRUE(shell.pane->model().directoryHistory.hasPendingNavigation());
    ASSERT_TRUE(shell.run());
    ASSERT_TRUE(shell.isCurrent(folders[1])) << viewportOf(shell.pane);
    // The step moved the position; the forward entry stays.
    EXPECT_EQ(shell.pane->model().directoryHistory.index(), arrived - 1);
    EXPECT_EQ(
        shell.pane->model().directoryHistory.destination(DirectoryStaging::Direction::forward),
        folders[2].string());

    shell.pane->perform("stageNextDirectory:", 0);
    ASSERT_TRUE(spinUntil([&] {
        return viewportShows(shell.pane, "cd -- " + folders[2].string());
    })) << viewportOf(shell.pane);
    ASSERT_TRUE(shell.run());
    ASSERT_TRUE(shell.isCurrent(folders[2]));
    EXPECT_EQ(shell.pane->model().directoryHistory.index(), arrived);

    // Text already on the line refuses staging, and nothing is typed.
    shell.type("echo");
    ASSERT_TRUE(spinUntil([&] { return viewportShows(shell.pane, "echo"); }));
    shell.pane->perform("stagePreviousDirectory:", 0);
    EXPECT_EQ(shell.pane->toastText(), DirectoryStaging::refusedToast);
    EXPECT_FALSE(shell.pane->model().directoryHistory.hasPendingNavigation());
}

INSTANTIATE_TEST_SUITE_P(Shells, DirectoryHistoryShells,
                         ::testing::Values("/bin/bash", "/usr/bin/zsh", "/usr/bin/fish"),
                         [](const auto& info) { return fs::path(info.param).filename().string(); });

// Reports about another host, from a program in the foreground or from the alternate screen
// are not recorded; the same report from the shell itself is.
TEST(DirectoryHistoryReports, OnlyTheShellsOwnLocalReportsAreRecorded) {
    ShellPane shell("/bin/bash");
    ASSERT_TRUE(shell.ready());
    const auto report = [&](const std::string& host, const std::string& folder) {
        return "printf '\\033]7;file://" + host + folder + "\\a'";
    };
    struct Case {
        const char* name;
        std::string line;
        std::string folder;
        bool recorded;
    };
    const std::string base = shell.home().string();
    const std::vector<Case> cases = {
        {"another host", report("elsewhere.invalid", base + "/remote") + "; read -t 2",
         base + "/remote", false},
        // Reported by a child program while it is in the foreground.
        {"a program owns the terminal", "sh -c \"" + report("", base + "/program") + "; sleep 2\"",
         base + "/program", false},
        {"alternate screen",
         "printf '\\e[?1049h'; " + report("", base + "/alternate") +
             "; read -t 2; printf '\\e[?1049l'",
         base + "/alternate", false},
        {"localhost from the shell", report("localhost", base + "/local") + "; read -t 2",
         base + "/local", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(shell.runLine(test.line));
        if (test.recorded)
            EXPECT_TRUE(spinUntil([&] { return shell.inTrail(test.folder); }));
        else
            EXPECT_FALSE(shell.inTrail(test.folder));
    }
}

// "cd to" types through the engine's text rules: a folder holding Ctrl-U is refused and
// nothing reaches the line; a plain folder runs and lands.
TEST(DirectoryHistoryReports, CdToRefusesControlCharacters) {
    ShellPane shell("/bin/bash");
    ASSERT_TRUE(shell.ready());
    const fs::path hostile = shell.home() / "a\x15touch pwned";
    ASSERT_TRUE(fs::create_directory(hostile));
    EXPECT_FALSE(DirectoryStaging::runChangeDirectory(*shell.pane, hostile.string()));
    EXPECT_EQ(sessionOf(shell.pane).promptCommandLine(), std::optional<std::string>(""));
    EXPECT_FALSE(fs::exists(shell.home() / "pwned"));

    const fs::path plain = shell.home() / "plain folder";
    fs::create_directory(plain);
    shell.pane->model().atPrompt = true;
    ASSERT_TRUE(DirectoryStaging::runChangeDirectory(*shell.pane, plain.string()));
    EXPECT_TRUE(shell.isCurrent(plain)) << viewportOf(shell.pane);
}
