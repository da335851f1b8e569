/*
 * Drives a session that has no process of its own: output is fed in by the test, while encoded
 * input and size changes leave through two callbacks that a small host records. Results are
 * checked right after each call, without waiting, so drawing, events and callbacks must all be
 * done by the time the call returns.
 */
#include "TermSession/tests/support/SessionTestSupport.h"

#include <vector>

#include "TermSession/session/StreamTerminalSession.h"

namespace TermSession::Testing {
namespace {

using TermSession::StreamTerminalSession;

struct Host {
    bool accept = true;
    std::vector<std::string> sent;
    std::vector<std::pair<int, int>> resizes;

    // Both callbacks capture this, so the host must outlive the session; the tests declare it
    // first.
    std::shared_ptr<StreamTerminalSession> session() {
        return std::make_shared<StreamTerminalSession>(
            80, 24,
            [this](std::vector<std::uint8_t> bytes) {
                // Recorded before the answer is given, so a refused write shows up in sent too.
                sent.emplace_back(bytes.begin(), bytes.end());
                return accept;
            },
            [this](std::uint16_t columns, std::uint16_t rows) { resizes.emplace_back(columns, rows); });
    }
};

// The span only borrows the text. A temporary passed to feed() lives until that call ends, which
// is long enough.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(StreamTerminalSessionTest, FedOutputIsDrawnAndEncodedInputGoesToTheHost) {
    Host host;
    auto session = host.session();
    EXPECT_TRUE(session->concealsInputComposition());
    std::vector<std::string> titles;
    session->setEventObserver([&](const TermEngine::Event& event) {
        if (const auto* title = event.as<TermEngine::Event::TitleChanged>()) titles.push_back(title->title);
    });
    // Lowers the flag that starts raised, so the raise checked below can only come from the feed.
    session->needsRender().consume();
    // The escape sequence up to \x07 sets the title and draws nothing, so the text on either side
    // joins up as "hello world".
    session->feed(bytesOf("hello \x1b]2;tmux pane\x07world"));
    EXPECT_TRUE(session->needsRender().consume());
    EXPECT_TRUE(screenShows(*session->engine(), "hello world"));
    EXPECT_EQ(titles, std::vector<std::string>{"tmux pane"});

    session->feed({});
    EXPECT_TRUE(session->needsRender().isRaised());  // an empty chunk still raises

    EXPECT_TRUE(session->insertText("ls"));
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0], "ls");
}

TEST(StreamTerminalSessionTest, ARefusedWriteCallsTheFailureHandlerOncePerWrite) {
    Host host;
    auto session = host.session();
    int failures = 0;
    int exitFailures = 0;
    session->setFailureHandlers([&] { ++failures; }, [&](std::int32_t) { ++exitFailures; });
    EXPECT_TRUE(session->paste("accepted", true));
    EXPECT_EQ(failures, 0);
    host.accept = false;
    session->paste("refused", true);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(exitFailures, 0);
    // A second pair replaces the first.
    int second = 0;
    session->setFailureHandlers([&] { ++second; }, nullptr);
    // The host still refuses, so this failure goes to the new handler alone.
    session->insertText("x");
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(second, 1);
}

TEST(StreamTerminalSessionTest, AZeroSizedResizeReachesNeitherEngineNorHost) {
    Host host;
    auto session = host.session();
    session->needsRender().consume();
    session->resize(0, 24, 8, 16);
    session->resize(80, 0, 8, 16);
    EXPECT_TRUE(host.resizes.empty());
    EXPECT_FALSE(session->needsRender().isRaised());
    session->resize(100, 30, 8, 16);
    EXPECT_EQ(host.resizes, (std::vector<std::pair<int, int>>{{100, 30}}));
    EXPECT_TRUE(session->needsRender().isRaised());
    session->feed(bytesOf(std::string(99, 'x') + "END"));
    // 99 x's and the E fill the 100 columns and "ND" wraps, which shows that the engine took the
    // new width.
    EXPECT_TRUE(screenShows(*session->engine(), std::string(99, 'x') + "E\nND"));
}

}  // namespace
}  // namespace TermSession::Testing
