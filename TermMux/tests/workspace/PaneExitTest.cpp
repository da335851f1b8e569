// A pane's program's end, from real programs on a pseudo-terminal: the code its wait status
// carries, and whether the pane closes or keeps its exit banner.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "TermMux/workspace/PaneExit.h"
#include "TermSession/session/TerminalSession.h"
#include "TermSession/tests/support/SessionTestSupport.h"

namespace {

// The wait status of the shell line run on a pseudo-terminal, none when it never ends.
std::optional<std::int32_t> waitStatusOf(const std::string& line) {
    TermSession::TerminalLaunch launch;
    launch.executable = "/bin/sh";
    launch.arguments = {"sh", "-c", line};
    launch.environment = {{"PATH", "/usr/bin:/bin"}};
    launch.directory = "/";
    TermSession::TerminalSession session(80, 24, launch, false);
    std::atomic<bool> ended = false;
    std::atomic<std::int32_t> status = -1;
    session.start(
        [&](std::int32_t waitStatus) {
            status = waitStatus;
            ended = true;
        },
        [](const TermSession::TerminalSession::HostEvent&) {});
    if (!TermSession::Testing::eventually([&] { return ended.load(); })) return std::nullopt;
    return status.load();
}

}  // namespace

TEST(PaneExitTest, RealProgramsEndWithTheirCodeAndOnlyASlowCleanExitCloses) {
    const struct {
        const char* line;
        int code;
    } cases[] = {
        {"exit 0", 0}, {"exit 3", 3}, {"kill -9 $$", 128 + 9}, {"kill -TERM $$", 128 + 15}};
    for (const auto& c : cases) {
        const auto status = waitStatusOf(c.line);
        ASSERT_TRUE(status) << c.line;
        const int code = TermMux::PaneExit::code(*status);
        EXPECT_EQ(code, c.code) << c.line;
        // Only a clean exit after the program ran a while closes the pane.
        EXPECT_EQ(TermMux::PaneExit::closesPane(code, 10), c.code == 0) << c.line;
        EXPECT_FALSE(TermMux::PaneExit::closesPane(code, 1)) << c.line;
    }
    EXPECT_FALSE(TermMux::PaneExit::closesPane(0, TermMux::PaneExit::quickExitSeconds));
}
