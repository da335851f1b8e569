// Line-editing keys at real bash, zsh (with the key script) and fish prompts: a word to the left,
// the line's start, killing to the line's start and undo; and a pane without a local
// pseudo-terminal, which gets the key through its transport instead.
#include <mutex>

#include "TermSession/session/StreamTerminalSession.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellWindow.h"

using namespace Ombry;
using Ombry::Testing::ShellWindow;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;
using Ombry::Testing::viewportShows;

namespace {

constexpr Qt::KeyboardModifiers command = Qt::ControlModifier | Qt::ShiftModifier;

struct LineEditingDisplay : ::testing::TestWithParam<const char*> {
    void SetUp() override { ASSERT_TRUE(ShellWindow::waitForPrompt(shell.pane)); }
    void type(const char* text) {
        QTest::keyClicks(shell.pane->surface(), QString::fromUtf8(text));
    }
    void key(Qt::Key key, Qt::KeyboardModifiers held) {
        QTest::keyClick(shell.pane->surface(), key, held);
    }
    // Return, and the prompt after the command's output.
    bool enter() {
        shell.pane->model().atPrompt = false;
        QTest::keyClick(shell.pane->surface(), Qt::Key_Return);
        return ShellWindow::waitForPrompt(shell.pane);
    }
    // The line-editing key is written once the shell redrew the line typed before it.
    void afterTyping(const std::string& typed) {
        ASSERT_TRUE(spinUntil([&] { return viewportShows(shell.pane, typed); }))
            << viewportOf(shell.pane);
    }

    ShellWindow shell{GetParam()};
};

}  // namespace

TEST_P(LineEditingDisplay, WordLeftThenTyping) {
    shell.pane->focusSurface();
    type("echo abc def");
    afterTyping("echo abc def");
    key(Qt::Key_Left, Qt::AltModifier);
    type("X");
    ASSERT_TRUE(enter());
    EXPECT_TRUE(viewportShows(shell.pane, "\nabc Xdef")) << viewportOf(shell.pane);
}

TEST_P(LineEditingDisplay, LineStartKillAndUndo) {
    shell.pane->focusSurface();
    // To the start of the line, then a word typed there.
    type("cho line-start");
    afterTyping("cho line-start");
    key(Qt::Key_Left, command);
    type("e");
    ASSERT_TRUE(enter());
    EXPECT_TRUE(viewportShows(shell.pane, "\nline-start")) << viewportOf(shell.pane);

    // Killed to the line's start, replaced.
    type("echo abc def");
    afterTyping("echo abc def");
    key(Qt::Key_Backspace, command);
    type("echo killed");
    ASSERT_TRUE(enter());
    EXPECT_TRUE(viewportShows(shell.pane, "\nkilled")) << viewportOf(shell.pane);
    EXPECT_FALSE(viewportShows(shell.pane, "\nabc def"));

    // Killed and brought back by undo.
    type("echo undo-me");
    afterTyping("echo undo-me");
    key(Qt::Key_Backspace, command);
    key(Qt::Key_Z, command);
    ASSERT_TRUE(spinUntil([&] { return viewportShows(shell.pane, "echo undo-me"); }));
    ASSERT_TRUE(enter());
    EXPECT_TRUE(viewportShows(shell.pane, "\nundo-me")) << viewportOf(shell.pane);
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(shell.tab->window()),
                                std::string("line-editing-") + GetParam());
}

INSTANTIATE_TEST_SUITE_P(RealShells, LineEditingDisplay, ::testing::Values("bash", "zsh", "fish"),
                         [](const auto& info) { return std::string(info.param); });

namespace {

// A pane session with no program of its own, for a surface over a host-fed stream.
struct HostedPaneSession final : TermMux::PaneSession {
    void start(ExitCallback, EventCallback) override {}
    void terminate() override {}
    std::optional<std::string> currentDirectory() const override { return std::nullopt; }
    const std::optional<SSHTarget>& remote() const override { return target; }
    bool isEditorPane() const override { return false; }
    TermMux::SessionPrivacyState& privacyState() override { return privacy; }
    double elapsedTime() const override { return 0; }
    void reportFocus(bool) override {}
    std::optional<SSHTarget> target;
    TermMux::SessionPrivacyState privacy;
};

}  // namespace

// Without a local pseudo-terminal the key is declined and the ordinary path sends it through
// the session's transport (here the host's send callback).
TEST(LineEditingStreamPane, KeyGoesThroughTheTransport) {
    Ombry::Testing::qtApp();
    std::mutex mutex;
    std::string sent;
    auto stream = std::make_shared<TermSession::StreamTerminalSession>(
        80, 24,
        [&](std::vector<std::uint8_t> bytes) {
            std::lock_guard guard(mutex);
            sent.append(bytes.begin(), bytes.end());
            return true;
        },
        nullptr);
    auto* surface = new PaneSurfaceView(stream);
    PaneView pane(std::make_shared<HostedPaneSession>(), surface);
    LineEditingKeys::install(pane);
    pane.resize(600, 300);
    pane.show();
    pane.model().atPrompt = true;
    pane.focusSurface();
    QTest::keyClick(surface, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard guard(mutex);
        return !sent.empty();
    }));
    std::lock_guard guard(mutex);
    // Alt+Left as the terminal encodes it, not the line editor's word-left bytes.
    EXPECT_NE(sent,
              "\x1b"
              "b");
    EXPECT_NE(sent.find('\x1b'), std::string::npos);
}
