// Streams captured from tmux 3.3a (fixtures/, made by fixtures/capture.py): a bootstrap reply,
// the two listings of a session with a zoomed window and pane border status lines, a capture of
// four rows and a detach, in both framings.
#include <gtest/gtest.h>

#include <random>

#include "pty/tests/support/TmuxTestSupport.h"
#include "pty/tmux/TmuxControlParser.h"
#include "pty/tmux/TmuxInventory.h"
#include "pty/tmux/TmuxPaneSnapshotRequest.h"

namespace {

using namespace TermPTY;
using namespace TermPTY::Testing::Tmux;

// What one stream yielded, sorted by kind. bodies and guards grow together, so the same index in
// both belongs to the same response.
struct Captured {
    std::vector<std::string> bodies;
    std::vector<TmuxControlParser::CommandGuard> guards;
    std::vector<std::string> others;  // notifications and the exit, described
};

// Runs a whole stream through one parser in pieces of the given size. Failures are not caught
// here, because a captured stream is expected to parse to its end.
Captured read(TmuxControlParser::Framing framing, const std::string& stream, std::size_t chunk) {
    Captured captured;
    TmuxControlParser parser(framing, 65536, 4194304);
    // chunk must be at least 1, or position would never advance. The last piece may be shorter,
    // since substr stops at the end of the stream.
    for (std::size_t position = 0; position < stream.size(); position += chunk) {
        parser.feed(bytes(stream.substr(position, chunk)), [&](const TmuxControlParser::Event& event) {
            if (const auto* response = std::get_if<TmuxControlParser::Response>(&event)) {
                EXPECT_TRUE(response->success);
                captured.bodies.push_back(text(response->body));
                captured.guards.push_back(response->guard);
            } else {
                captured.others.push_back(describe(event));
            }
        });
    }
    // Announces the end of the stream, which is what makes a line, response or terminator left
    // open count as truncated.
    parser.finish();
    return captured;
}

class FixtureStreams : public testing::TestWithParam<std::pair<const char*, TmuxControlParser::Framing>> {};

TEST_P(FixtureStreams, ReadWholeAndInSmallChunks) {
    const std::string stream = readFixture(GetParam().first);
    ASSERT_FALSE(stream.empty());
    // One piece for the whole stream, then sizes that cut through lines, guards and, in terminal
    // framing, the opener and terminator. The results must not depend on where the cuts fall.
    for (std::size_t chunk : {stream.size(), std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
        const auto captured = read(GetParam().second, stream, chunk);
        // Stops the test here if a response is missing, since the indexes below rely on the order:
        // attach reply, window list, pane list, capture, detach.
        ASSERT_EQ(captured.bodies.size(), 5u);
        EXPECT_EQ(captured.others, (std::vector<std::string>{"notify session-changed|$0 demo", "exit"}));
        // The attach reply has flags 0, the client's commands flags 1, and numbers rise.
        EXPECT_EQ(captured.guards[0].flags, 0u);
        for (std::size_t index = 1; index < captured.guards.size(); ++index) {
            EXPECT_EQ(captured.guards[index].flags, 1u);
            EXPECT_GT(captured.guards[index].number, captured.guards[index - 1].number);
        }
        const auto inventory = TmuxInventory::make(bytes(captured.bodies[1]), bytes(captured.bodies[2]));
        EXPECT_EQ(inventory.activeWindowID, 1u);
        ASSERT_EQ(inventory.windows.size(), 2u);
        EXPECT_EQ(inventory.windows[0].visibleLayout.pane()->id, 0u);  // zoomed
        // The visible frame is 80x24 but the grid has 23 rows, because the border status line
        // takes one.
        EXPECT_EQ(inventory.windows[0].grids.at(0), (SessionTransportSize{80, 23, 0, 0}));
        const auto request = TmuxPaneSnapshotRequest::make(0, 0, 0, 4);
        // The four captured rows are "zero" and three empty ones. The reply ends each with a line
        // feed, and the text drops only the last.
        EXPECT_EQ(request.text(bytes(captured.bodies[3])), "zero\n\n\n");
        EXPECT_EQ(captured.bodies[4], "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tmux33a, FixtureStreams,
    testing::Values(std::pair{"lines-session.bin", TmuxControlParser::Framing::lines},
                    std::pair{"terminal-session.bin", TmuxControlParser::Framing::terminal}),
    [](const auto& info) {
        return info.param.second == TmuxControlParser::Framing::lines ? std::string("Lines")
                                                                       : std::string("Terminal");
    });

// Ties the expectations above to the tmux that wrote the streams: new captures from another
// version fail here until the expected text is changed too.
TEST(FixtureStreams, VersionIsRecordedBeside) {
    EXPECT_EQ(readFixture("TMUX_VERSION"), "tmux 3.3a\n");
}

}  // namespace
