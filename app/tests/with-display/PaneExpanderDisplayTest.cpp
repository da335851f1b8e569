// The typed-text hook of a daemon-backed pane: an abbreviation's erase bytes and its expansion
// both reach the program through the session's transport, in order.
#include <gtest/gtest.h>

#include <QTest>
#include <mutex>

#include "TermSession/session/DaemonTerminalSurfaceSession.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/pane/PaneView.h"
#include "app/tests/support/QtApp.h"
#include "pty/DaemonSurfaceTransport.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

// The daemon's side: keeps every byte the session admits.
class RecordingTransport final : public TermPTY::DaemonSurfaceTransport {
  public:
    void start() override {}
    // Both ways in end in the same buffer, so input() shows the bytes in the order the calls came,
    // whichever of the two was used.
    void write(Bytes bytes) override { admitInput(bytes); }
    bool admitInput(Bytes bytes) override {
        std::lock_guard lock(mutex_);
        input_.append(bytes.begin(), bytes.end());
        return true;
    }
    bool sendReply(Bytes, const TermPTY::ReplyOrigin&) override { return true; }
    bool sendParsed(std::uint64_t, std::uint64_t) override { return true; }
    void resize(TermPTY::SessionTransportSize) override {}
    void terminate() override {}
    std::string input() const {
        // Copies under the lock that admitInput() holds while appending, so a polling test never
        // reads a half-changed string.
        std::lock_guard lock(mutex_);
        return input_;
    }

  private:
    mutable std::mutex mutex_;
    std::string input_;
};

// The pane-session face of a daemon-backed pane, for the pane view.
class DaemonPaneSession final : public TermMux::PaneSession {
  public:
    void start(ExitCallback, EventCallback) override {}
    void terminate() override {}
    std::optional<std::string> currentDirectory() const override { return std::nullopt; }
    const std::optional<SSHTarget>& remote() const override { return remote_; }
    bool isEditorPane() const override { return false; }
    TermMux::SessionPrivacyState& privacyState() override { return privacy_; }
    double elapsedTime() const override { return 0; }
    void reportFocus(bool) override {}

  private:
    // Stays empty; it is a member because remote() returns a reference, which needs an object that
    // outlives the call.
    std::optional<SSHTarget> remote_;
    TermMux::SessionPrivacyState privacy_;
};

// Expands "gs" typed before a space into "git status ".
class TestExpander final : public TypedTextExpander {
  public:
    std::optional<TypedExpansion> handle(const TypedInput& input) override {
        seen.push_back(input.kind);
        // Any input other than text drops the collected word, so letters typed before and after it
        // never join into an abbreviation.
        if (input.kind != TypedInput::Kind::text) {
            word.clear();
            return std::nullopt;
        }
        // Tested before the space is added to the word, so the erase count of 2 covers just "g"
        // and "s"; the expansion brings its own trailing space. A space that doesn't match is
        // added like other text, so "gs" must be everything typed since the last clear.
        if (input.text == " " && word == "gs") {
            word.clear();
            return TypedExpansion{2, "git status "};
        }
        word += input.text;
        return std::nullopt;
    }
    std::string word;
    std::vector<TypedInput::Kind> seen;
};

}  // namespace

TEST(PaneExpanderDisplayTest, DaemonPaneGetsEraseAndExpansionThroughItsTransport) {
    Ombry::Testing::qtApp();
    auto transport = std::make_shared<RecordingTransport>();
    auto daemon = TermSession::DaemonTerminalSurfaceSession::create(100, 30, transport);
    ASSERT_TRUE(daemon->start([](const auto&) {}));
    // The recording transport's start() does nothing, so the test reports readiness itself, once
    // the session has been started.
    transport->onReady();
    auto* surface = new PaneSurfaceView(daemon);
    PaneView pane(std::make_shared<DaemonPaneSession>(), surface);
    auto expander = std::make_shared<TestExpander>();
    pane.setExpander(expander);
    pane.resize(600, 300);
    pane.show();
    pane.focusSurface();

    QTest::keyClicks(surface, "gs ls");
    // "g" and "s" go out as typed, the space is replaced by two 0x7f bytes and "git status ", then
    // "ls" follows. The escape \x7f ends at "g" only because "g" is no hex digit.
    EXPECT_TRUE(spinUntil([&] { return transport->input() == "gs\x7f\x7fgit status ls"; }))
        << transport->input();
    // A control key ends the word: nothing expands after it.
    QTest::keyClick(surface, Qt::Key_G, Qt::ControlModifier);
    QTest::keyClicks(surface, "s ");
    // The buffer is never emptied, so only its end is compared: 0x07 for Ctrl+G, then "s "
    // unchanged.
    EXPECT_TRUE(spinUntil([&] { return transport->input().ends_with("\x07s "); }))
        << transport->input();
    // Shows that the expander itself was told of a non-text key, which the transport's bytes alone
    // would not prove.
    EXPECT_NE(std::find(expander->seen.begin(), expander->seen.end(), TypedInput::Kind::other),
              expander->seen.end());
}
