// Persistent terminals end to end: the real session daemon keeping a real login shell, tickets
// in a keyring daemon on a private session bus, and two controllers (as two application
// instances) attaching to the same shell one after the other.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>

#include <QTemporaryDir>
#include <chrono>
#include <regex>
#include <thread>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermMux/persistent/PersistentTerminalSessions.h"
#include "TermMux/persistent/PersistentTerminalSystem.h"
#include "app/tests/persistent/PersistentTerminalFakes.h"
#include "platform/keychain/testing/TestKeyring.h"

using namespace Ombry;
using namespace Ombry::Testing;
using namespace std::chrono_literals;
using Controller = PersistentTerminalController;

namespace {

constexpr const char* bundle = "com.vareklab.ombry";

// Sessions under a private runtime folder, tickets in the test keyring.
struct Instance {
    std::shared_ptr<FakeInterface> ui = std::make_shared<FakeInterface>();
    TermMux::PersistentTerminal::Post post = [ui = ui](std::function<void()> work) {
        ui->post(std::move(work));
    };
    Controller controller{
        TermMux::PersistentTerminal::keyringTickets(bundle, post),
        TermMux::PersistentTerminal::installedDaemon(bundle, post, OMBRY_SESSIOND_PATH), ui};

    bool drainUntil(const std::function<bool()>& condition, std::chrono::seconds limit = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            ui->drain();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(10ms);
        }
    }
    FakeWindow& window() { return *ui->windows.back(); }
    // Reconnects to the chosen session. The daemon may still be letting the previous client
    // go and refuse by closing: then the window is closed and the reconnect tried again.
    bool reconnectUntilReady() {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            ui->alerts.clear();
            controller.reconnect();
            if (!drainUntil([&] { return !controller.busy(); })) return false;
            if (ui->alerts.empty() && drainUntil([&] {
                    return window().status == TermMux::PersistentTerminalWindowState::readyText ||
                           window().model->state().ended();
                }) && window().status == TermMux::PersistentTerminalWindowState::readyText)
                return true;
            if (!ui->windows.empty() && !window().closed) ui->userClose(window());
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    std::string screen() {
        std::string text;
        const auto& engine = *window().model->session()->engine();
        for (std::int64_t row = 0; row < 24; ++row) text += engine.screenRowText(row, 80, true) + "\n";
        return text;
    }
    // Types a line and Return, as keys: a pasted line ending would stay unrun once the shell
    // has turned bracketed paste on.
    void typeLine(const std::string& line) {
        auto& engine = *window().model->session()->engine();
        EXPECT_TRUE(engine.insertText(line));
        TermEngine::KeyInput enter;
        enter.key = TermEngine::TesseltKeyRaw::enter;
        EXPECT_TRUE(engine.send(enter));
    }
    // The shell's process id, as the shell itself reports it.
    std::string shellPID(const char* mark) {
        typeLine(std::string("echo ") + mark + "=$$");
        std::smatch found;
        const std::regex pattern(std::string(mark) + "=([0-9]+)");
        std::string text;
        drainUntil([&] {
            text = screen();
            return std::regex_search(text, found, pattern);
        });
        return found.empty() ? std::string() : found[1].str();
    }
};

struct PersistentTerminalDaemonTest : ::testing::Test {
    void SetUp() override {
        OmbryKeychain::Testing::TestKeyring::shared();
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) previous = old;
        ::chmod(runtime.path().toUtf8().constData(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData(), 1);
    }
    void TearDown() override {
        if (previous)
            ::setenv("XDG_RUNTIME_DIR", previous->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    QTemporaryDir runtime;
    std::optional<std::string> previous;
};

TEST_F(PersistentTerminalDaemonTest, ASecondInstanceReattachesToTheSameShell) {
    std::string pid;
    {
        Instance first;
        ASSERT_TRUE(first.controller.enabled());
        first.controller.openNew();
        ASSERT_TRUE(first.drainUntil([&] { return !first.controller.busy(); }));
        ASSERT_EQ(first.ui->alerts, std::vector<std::string>{});
        ASSERT_TRUE(first.drainUntil([&] {
            return first.window().status == TermMux::PersistentTerminalWindowState::readyText;
        }));
        pid = first.shellPID("FIRST");
        ASSERT_FALSE(pid.empty());
        first.ui->userClose(first.window());
        EXPECT_EQ(first.window().status, TermMux::PersistentTerminalWindowState::detachingText);
        ASSERT_TRUE(first.drainUntil([&] { return first.window().closed; }));
        EXPECT_EQ(first.controller.windowCount(), 0u);
    }
    Instance second;
    second.ui->choice = std::pair{0u, false};
    ASSERT_TRUE(second.reconnectUntilReady());
    ASSERT_EQ(second.ui->chooserTitles.size(), 1u);
    EXPECT_EQ(second.shellPID("SECOND"), pid);

    // While the shell runs, forgetting is refused; its exit removes the ticket, and the window
    // stays until the user closes it.
    second.ui->choice = std::pair{0u, true};
    second.controller.reconnect();
    ASSERT_TRUE(second.drainUntil([&] { return !second.controller.busy(); }));
    EXPECT_EQ(second.ui->alerts, std::vector<std::string>{Controller::mayBeRunningText});
    second.typeLine("exit");
    ASSERT_TRUE(second.drainUntil([&] {
        return second.window().status == TermMux::PersistentTerminalWindowState::exitedText &&
               second.window().model->state().ended() &&
               !second.window().model->state().ticketRemovalPending();
    })) << "status " << second.window().status << ", ended "
        << second.window().model->state().ended() << ", removal pending "
        << second.window().model->state().ticketRemovalPending() << "\n"
        << second.screen();
    EXPECT_FALSE(second.window().closed);
    second.ui->userClose(second.window());
    EXPECT_TRUE(second.window().closed);
    second.ui->alerts.clear();
    second.controller.reconnect();
    ASSERT_TRUE(second.drainUntil([&] { return !second.controller.busy(); }));
    EXPECT_EQ(second.ui->alerts, std::vector<std::string>{Controller::noSessionsText});
}

// Another instance holding the ticket lock makes opening fail at once, with no ticket written.
TEST_F(PersistentTerminalDaemonTest, AHeldTicketLockRefusesOpeningAtOnce) {
    Instance instance;
    const auto folder = TermMux::PersistentTerminalSessions::sessionsFolder(bundle);
    const int held = ::open((folder / ".tickets.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::flock(held, LOCK_EX);
        ::pause();
        ::_exit(0);
    }
    ASSERT_TRUE(instance.drainUntil([&] {
        const int probe = ::open((folder / ".tickets.lock").c_str(), O_RDWR | O_CLOEXEC);
        const bool locked = ::flock(probe, LOCK_EX | LOCK_NB) != 0;
        ::close(probe);
        return locked;
    }));
    instance.controller.openNew();
    EXPECT_EQ(instance.ui->alerts, std::vector<std::string>{Controller::openFailedText});
    EXPECT_FALSE(instance.controller.busy());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(held);
}

}  // namespace
