// A real interactive bash on a real pseudo-terminal, whose prompt carries shell-integration
// marks, driven through the C interface: commands start and end with their exit statuses.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "zaririrovi.h"

namespace {

using Clock = std::chrono::steady_clock;
// Generous: the suite runs on loaded machines. Waits end as soon as their marks arrive.
constexpr auto kDeadline = std::chrono::seconds(60);

// Prompt A ... B around "$ ", C before a command runs (PS0), D with the status before every
// prompt but the first.
constexpr const char* kRcFile = R"rc(
unset HISTFILE
PS1='\[\e]133;A\a\]$ \[\e]133;B\a\]'
PS0='\e]133;C\a'
PROMPT_COMMAND='__status=$?; [ -n "$__ran" ] && printf "\e]133;D;%s\a" "$__status"; __ran=1'
)rc";

struct Mark {
    uint32_t kind;
    int32_t status;  // -1000 when absent or not an end

    friend bool operator==(const Mark&, const Mark&) = default;
    // Lets a failed comparison of mark lists print readable pairs.
    friend std::ostream& operator<<(std::ostream& out, const Mark& m) {
        return out << "{" << m.kind << ", " << m.status << "}";
    }
};
// Lies outside the 0 to 255 of a shell's exit status, so a missing status cannot pass for a real
// one.
constexpr int32_t kNoStatus = -1000;

// Ties a terminal to a bash process. pump() moves bash's output from the pseudo-terminal into the
// terminal, whose callbacks record marks in marks_ or send replies back to bash. There is no
// second thread, so nothing advances unless a test pumps.
class BashSession : public ::testing::Test {
  protected:
    void SetUp() override {
        char dirTemplate[] = "/tmp/ombry-bash-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr) << errno;
        dir_ = dirTemplate;
        const std::string rc = dir_ + "/rc";
        std::ofstream(rc) << kRcFile;

        ASSERT_EQ(tesselt_terminal_new(nullptr, &term_, 80, 24), TESSELT_SUCCESS);
        // The static callbacks cast this pointer back to the fixture.
        tesselt_terminal_set(term_, TESSELT_OPT_USERDATA, this);
        tesselt_terminal_set(term_, TESSELT_OPT_WRITE, reinterpret_cast<const void*>(&onWrite));
        tesselt_terminal_set(term_, TESSELT_OPT_SEMANTIC_PROMPT,
                             reinterpret_cast<const void*>(&onSemanticPrompt));

        // Everything the child needs is prepared before the fork.
        const std::string home = "HOME=" + dir_;
        // This is the child's whole environment, so the settings of the user running the tests do
        // not reach bash; INPUTRC keeps their key bindings out as well.
        env_ = {home, "TERM=xterm-256color", "PATH=/usr/bin:/bin", "INPUTRC=/dev/null",
                "LANG=C.UTF-8"};
        args_ = {"bash", "--noprofile", "--rcfile", rc, "-i"};
        std::vector<char*> argv, envp;
        // The pointers lead into the strings of args_ and env_, so neither vector may change
        // between here and execve. Both arrays must end in a null pointer.
        for (auto& a : args_) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env_) envp.push_back(e.data());
        envp.push_back(nullptr);

        // The same 80 by 24 as the terminal, so that bash and the grid agree on where lines wrap.
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        ASSERT_GE(pid_, 0) << errno;
        if (pid_ == 0) {
            execve("/bin/bash", argv.data(), envp.data());
            // Reached only when execve failed. _exit skips the exit handlers and buffered output
            // the child inherited, which belong to the test program.
            _exit(127);
        }
    }

    void TearDown() override {
        // pid_ is still -1 when SetUp stopped before the fork or the fork failed. The guard
        // matters: kill and waitpid give -1 a wider meaning than one process.
        if (pid_ > 0) {
            // Ask bash to leave; only if it does not, end it.
            send("exit\r");
            int status = 0;
            const auto end = Clock::now() + std::chrono::seconds(10);
            // With WNOHANG, 0 means bash is still running; its pid, once it is reaped, ends the
            // loop.
            while (waitpid(pid_, &status, WNOHANG) == 0) {
                if (Clock::now() > end) {
                    kill(pid_, SIGKILL);
                    waitpid(pid_, &status, 0);
                    break;
                }
                // Output is still drained here, because a bash blocked on writing to a full
                // pseudo-terminal could not exit.
                pump(std::chrono::milliseconds(50));
            }
        }
        if (master_ >= 0) close(master_);
        // Comes after the last pump, which still writes to the terminal.
        tesselt_terminal_free(term_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    static void onWrite(TesseltTerminal, void* self, const uint8_t* bytes, size_t length) {
        // Replies of the terminal go to the master side, so bash reads them like typed input.
        static_cast<BashSession*>(self)->sendBytes(reinterpret_cast<const char*>(bytes), length);
    }
    static void onSemanticPrompt(TesseltTerminal, void* self, const TesseltSemanticPrompt* p) {
        // The exit status is read only for a command end that carries one; other marks get
        // kNoStatus.
        const bool ended = p->kind == TESSELT_SEMANTIC_COMMAND_ENDED && p->exit_status_present;
        static_cast<BashSession*>(self)->marks_.push_back({p->kind, ended ? p->exit_status : kNoStatus});
    }

    void sendBytes(const char* bytes, size_t length) {
        while (length > 0) {
            // write may take fewer bytes than offered, so the loop goes on from where it stopped.
            // An interrupted call is repeated; after any other failure the rest is dropped.
            const ssize_t n = write(master_, bytes, length);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            bytes += n;
            length -= static_cast<size_t>(n);
        }
    }
    void send(std::string_view text) { sendBytes(text.data(), text.size()); }

    // Feeds whatever bash wrote within `wait` to the terminal; false once the output ended.
    bool pump(std::chrono::milliseconds wait) {
        pollfd fd{master_, POLLIN, 0};
        const int ready = poll(&fd, 1, static_cast<int>(wait.count()));
        // A timeout (0) or an interrupted wait leaves the session open, so the caller may pump
        // again; other errors count as its end.
        if (ready <= 0) return ready == 0 || errno == EINTR;
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        // On Linux the master side reports EIO rather than end of file once the child's side is
        // closed. Both end the session here.
        if (n <= 0) return n < 0 && errno == EINTR;
        tesselt_terminal_vt_write(term_, reinterpret_cast<const uint8_t*>(buffer),
                                  static_cast<size_t>(n));
        return true;
    }

    size_t count(uint32_t kind) const {
        size_t n = 0;
        for (const Mark& m : marks_) n += m.kind == kind;
        return n;
    }

    // Pumps output until `done` holds; false when the deadline passed or bash went away first.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto end = Clock::now() + kDeadline;
        while (!done()) {
            // The condition is tested before the first pump, so one that already holds needs no
            // output. The short wait brings the deadline check round even while bash is silent.
            if (Clock::now() > end || !pump(std::chrono::milliseconds(100))) return false;
        }
        return true;
    }

    // The row of the active area whose text starts with `prefix`, or -1.
    int rowStartingWith(std::string_view prefix) {
        for (uint16_t y = 0; y < 24; ++y) {
            std::string text;
            // Each code point is narrowed to a char, so the prefix must be ASCII, and no longer
            // than the 80 columns. The topmost matching row wins.
            for (uint16_t x = 0; x < prefix.size(); ++x) text += static_cast<char>(codepointAt(x, y));
            if (text == prefix) return y;
        }
        return -1;
    }
    TesseltGridRef ref(uint16_t x, uint16_t y) {
        TesseltPoint point{};
        point.tag = TESSELT_POINT_ACTIVE;
        point.value.coordinate.x = x;
        point.value.coordinate.y = y;
        TesseltGridRef out{};
        EXPECT_EQ(tesselt_terminal_grid_ref(term_, point, &out), TESSELT_SUCCESS);
        return out;
    }
    uint32_t cellField(uint16_t x, uint16_t y, TesseltCellField field) {
        const TesseltGridRef r = ref(x, y);
        uint64_t cell = 0;
        uint32_t value = 0;
        EXPECT_EQ(tesselt_grid_ref_cell(&r, &cell), TESSELT_SUCCESS);
        EXPECT_EQ(tesselt_cell_get(cell, field, &value), TESSELT_SUCCESS);
        return value;
    }
    uint32_t codepointAt(uint16_t x, uint16_t y) { return cellField(x, y, TESSELT_CELL_CODEPOINT); }
    uint32_t rowMarker(uint16_t y) {
        const TesseltGridRef r = ref(0, y);
        uint64_t row = 0;
        uint32_t value = 0;
        EXPECT_EQ(tesselt_grid_ref_row(&r, &row), TESSELT_SUCCESS);
        EXPECT_EQ(tesselt_row_get(row, TESSELT_ROW_SEMANTIC_PROMPT, &value), TESSELT_SUCCESS);
        return value;
    }

    std::string dir_;
    std::vector<std::string> env_, args_;
    TesseltTerminal term_ = nullptr;
    // Stays -1 until forkpty succeeds, which tells TearDown whether there is a descriptor to
    // close.
    int master_ = -1;
    pid_t pid_ = -1;
    std::vector<Mark> marks_;
};

TEST_F(BashSession, CommandsStartAndEndWithTheirStatus) {
    // Typing waits for the first prompt's B mark. That prompt has no D mark before it, since no
    // command has run yet.
    ASSERT_TRUE(pumpUntil([&] { return count(TESSELT_SEMANTIC_INPUT_STARTED) == 1; }))
        << "no first prompt from bash";
    const char* commands[] = {"echo out", "true", "false", "(exit 7)"};
    for (size_t i = 0; i < std::size(commands); ++i) {
        send(std::string(commands[i]) + "\r");
        // Done when the command ended and the next prompt is ready for input.
        ASSERT_TRUE(pumpUntil([&] {
            // The first prompt already counted one input start, hence i + 2: after "echo out" (i =
            // 0) there are one command end and two input starts.
            return count(TESSELT_SEMANTIC_COMMAND_ENDED) == i + 1 &&
                   count(TESSELT_SEMANTIC_INPUT_STARTED) == i + 2;
        })) << "no end of " << commands[i];
    }
    // Kinds 1 to 4 stand for the marks A, B, C and D. The first row is the opening prompt; each
    // further row is one command: output starts, the command ends with its status, and the next
    // prompt follows. "(exit 7)" runs in a subshell, so the interactive bash survives to show that
    // prompt.
    const std::vector<Mark> expected = {
        {1, kNoStatus}, {2, kNoStatus},
        {3, kNoStatus}, {4, 0}, {1, kNoStatus}, {2, kNoStatus},
        {3, kNoStatus}, {4, 0}, {1, kNoStatus}, {2, kNoStatus},
        {3, kNoStatus}, {4, 1}, {1, kNoStatus}, {2, kNoStatus},
        {3, kNoStatus}, {4, 7}, {1, kNoStatus}, {2, kNoStatus},
    };
    EXPECT_EQ(marks_, expected);

    // The screen: prompt rows marked, "$ " as prompt, the typed command as input, the
    // command's output as output.
    const int echoRow = rowStartingWith("$ echo out");
    ASSERT_GE(echoRow, 0);
    const auto y = static_cast<uint16_t>(echoRow);
    EXPECT_EQ(rowMarker(y), 1u);
    // Column 0 holds the "$" of the prompt and column 2 the "e" of "echo", the first typed
    // character.
    EXPECT_EQ(cellField(0, y, TESSELT_CELL_SEMANTIC_CONTENT), 2u);
    EXPECT_EQ(cellField(2, y, TESSELT_CELL_SEMANTIC_CONTENT), 1u);
    EXPECT_EQ(rowStartingWith("out"), echoRow + 1);
    EXPECT_EQ(rowMarker(y + 1), 0u);
    EXPECT_EQ(cellField(0, y + 1, TESSELT_CELL_SEMANTIC_CONTENT), 0u);
    const int exitRow = rowStartingWith("$ (exit 7)");
    ASSERT_GT(exitRow, echoRow);
    EXPECT_EQ(rowMarker(static_cast<uint16_t>(exitRow)), 1u);
    // "(exit 7)" prints nothing, so the next prompt stands directly below it.
    EXPECT_EQ(rowMarker(static_cast<uint16_t>(exitRow + 1)), 1u) << "the last, waiting prompt";
}

}  // namespace
