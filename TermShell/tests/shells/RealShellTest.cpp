// Real bash, zsh and fish started with the launch plans on a pseudo-terminal, in a private
// home folder: the marks they write, the user's own startup files, and zsh's buffer reports
// and edits through the edit channel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include "TermShell/buffer/ShellBufferStream.h"
#include "TermShell/edit/ShellEditChannel.h"
#include "TermShell/integration/ShellIntegration.h"
#include "pty/process/PTYProcess.h"

namespace TermShell {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using ShellIntegration::Environment;

// The limit for a single wait. Waits end as soon as their bytes arrive, so just a failing run
// takes this long.
constexpr auto patience = 20s;
const std::string id = "00112233445566778899aabbccddeeff";
// The OSC 133 mark for the start of a prompt, without its terminator so that parameters may
// follow. B marks the prompt's end, C the start of a command's output and D its exit code.
const std::string prompt = "\x1b]133;A";

// Everything a shell wrote, in order, with a wait that ends as soon as the expected bytes came.
class Transcript {
  public:
    void append(std::span<const std::uint8_t> bytes) {
        std::lock_guard guard(mutex_);
        text_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        changed_.notify_all();
    }
    void end() {
        std::lock_guard guard(mutex_);
        // Wakes the waiting test too, so a shell that dies early fails it at once and not after
        // the full patience.
        ended_ = true;
        changed_.notify_all();
    }
    // Waits for the needle after the given offset; returns the offset just past it, or npos.
    std::size_t waitFor(const std::string& needle, std::size_t from = 0) {
        std::unique_lock lock(mutex_);
        std::size_t found = std::string::npos;
        // Each wake searches the collected text again from the same offset, so a needle split over
        // two reads is still found. The search comes before the look at ended_, so a needle in the
        // last bytes counts as well.
        changed_.wait_for(lock, patience, [&] {
            found = text_.find(needle, from);
            return found != std::string::npos || ended_;
        });
        // Handing this offset to the next call makes the marks match in order: a needle of 3 bytes
        // found at 10 gives 13.
        return found == std::string::npos ? found : found + needle.size();
    }
    bool waitForEnd() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [&] { return ended_; });
    }
    std::string text() {
        std::lock_guard guard(mutex_);
        return text_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
    bool ended_ = false;
};

class RealShellTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ombry-home-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = fs::canonical(pattern);
        // The space makes expectMarks check quoting and percent-encoding.
        fs::create_directory(home / "my dir");
    }
    void TearDown() override {
        if (process) process->terminate();
        // The output callbacks write into transcript, so the output has to end before the process
        // and the fixture's members go away.
        if (process) transcript.waitForEnd();
        process.reset();
        fs::remove_all(home);
    }

    void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a shell can read it.
        std::ofstream(file) << text;
    }

    // Built from nothing and not from the test's own environment, so settings of the person
    // running it cannot reach the shell.
    Environment environment() const {
        return {{"HOME", home.string()},
                {"PATH", "/usr/bin:/bin"},
                {"LANG", "C.UTF-8"},
                {"USER", "ombry"},
                {"SHELL", "/bin/sh"}};
    }

    ShellIntegration::LaunchPlan plan(
        const std::string& executable, const Environment& given,
        const std::optional<std::string>& reportingID = std::nullopt) {
        return ShellIntegration::launchPlan(executable, given, true, reportingID,
                                            fs::canonical(OMBRY_SHELL_INTEGRATION_SOURCE));
    }

    void launch(const ShellIntegration::LaunchPlan& launchPlan,
                std::function<void(std::span<const std::uint8_t>)> tap = nullptr) {
        ASSERT_TRUE(launchPlan.integrated);
        process =
            TermPTY::PTYProcess::create(launchPlan.executable, launchPlan.arguments,
                                        {100, 30, 0, 0}, home.string(), launchPlan.environment);
        // Both callbacks are set before start(), so the first output is not lost. A tap takes the
        // place of the transcript and has to append to it itself, or the waits find nothing.
        process->onOutput = [this, tap](TermPTY::SessionTransport::Bytes bytes) {
            if (tap) {
                tap(bytes);
            } else {
                transcript.append(bytes);
            }
        };
        process->onOutputEnded = [this] { transcript.end(); };
        process->start();
    }

    // Commands end in \r, the byte that the Return key sends on a terminal.
    void type(const std::string& text) { process->write(std::string_view(text)); }

    // The shell reads its startup files, marks prompts, commands with their text and exit code,
    // and its working directory.
    void expectMarks() {
        // From here on at moves past each mark found, so every wait looks only at what came after
        // the one before.
        std::size_t at = transcript.waitFor("rc-marker-42");
        ASSERT_NE(at, std::string::npos) << "the user's startup file was not read:\n"
                                         << transcript.text();
        at = transcript.waitFor(prompt, at);
        ASSERT_NE(at, std::string::npos) << transcript.text();
        // Nothing is typed before the prompt has ended, so the input does not reach a shell that
        // is still starting.
        at = transcript.waitFor("\x1b]133;B", at);
        ASSERT_NE(at, std::string::npos) << transcript.text();

        type("cd 'my dir'\r");
        // The command text comes back percent-encoded, with %20 for a space and %27 for a quote.
        at = transcript.waitFor("\x1b]133;C;cmdline_url=cd%20%27my%20dir%27", at);
        ASSERT_NE(at, std::string::npos) << transcript.text();
        at = transcript.waitFor("\x1b]133;D;0", at);
        ASSERT_NE(at, std::string::npos) << transcript.text();
        // The BEL directly after the name ends the report, so the directory must be the last part
        // of the path.
        at = transcript.waitFor("/my%20dir\a", at);
        ASSERT_NE(at, std::string::npos) << "no working-directory report:\n" << transcript.text();
        at = transcript.waitFor(prompt, at);
        ASSERT_NE(at, std::string::npos);

        // The inner sh takes the exit code 7, so the shell under test survives to report it in its
        // D mark.
        type("sh -c 'exit 7'\r");
        at = transcript.waitFor("\x1b]133;C;cmdline_url=sh%20-c%20%27exit%207%27", at);
        ASSERT_NE(at, std::string::npos) << transcript.text();
        at = transcript.waitFor("\x1b]133;D;7", at);
        ASSERT_NE(at, std::string::npos) << transcript.text();
        ASSERT_NE(transcript.waitFor(prompt, at), std::string::npos);

        type("exit\r");
        EXPECT_TRUE(transcript.waitForEnd());
    }

    fs::path home;
    Transcript transcript;
    std::shared_ptr<TermPTY::PTYProcess> process;
};

TEST_F(RealShellTest, Bash) {
    // The file holds the sum and not its result, so "rc-marker-42" can come only from running it.
    // The plan gives bash its own --rcfile, so that script must go on to the user's files.
    write(home / ".bashrc", "echo \"rc-marker-$((6*7))\"\n");
    write(home / ".profile", ". ~/.bashrc\n");
    launch(plan("/bin/bash", environment()));
    expectMarks();
}

TEST_F(RealShellTest, ZshWithTheUsersOwnZdotdir) {
    Environment given = environment();
    given["ZDOTDIR"] = (home / "zdot").string();
    // The file lies in zdot and not in the home folder, so the marker shows that the user's
    // ZDOTDIR still counts after the plan has pointed the variable elsewhere.
    write(home / "zdot/.zshrc", "print \"rc-marker-$((6*7))\"\n");
    launch(plan("/bin/zsh", given));
    expectMarks();
}

TEST_F(RealShellTest, Fish) {
    // fish receives \* here, as a bare star would be taken for a file pattern.
    write(home / ".config/fish/config.fish", "echo rc-marker-(math 6 \\* 7)\n");
    launch(plan("/usr/bin/fish", environment()));
    expectMarks();
}

// zsh reports its command line in private sequences that the filter takes out, and applies an
// edit sent through the channel, which shows in its next report.
TEST_F(RealShellTest, ZshReportsItsBufferAndTakesEdits) {
    write(home / ".zshrc", "print \"rc-marker-$((6*7))\"\n");
    auto stream = ShellBufferStream::create(id);
    auto channel = ShellEditChannel::create(id);
    Transcript raw;
    auto launchPlan = plan("/bin/zsh", environment(), id);
    // Has to be added after planning, because launchPlan removes this variable from the
    // environment it is given.
    launchPlan.environment["OMBRY_BUFFER_EDIT_SOCKET"] = channel->socketPath();
    launch(launchPlan, [&](std::span<const std::uint8_t> bytes) {
        // The unfiltered bytes are kept beside the filtered ones, to show both that zsh sent
        // reports and that the filter removed them.
        raw.append(bytes);
        const auto filtered = stream->filter(bytes);
        transcript.append(filtered ? std::span<const std::uint8_t>(*filtered) : bytes);
    });
    // A weak pointer, so the callback held by the channel does not keep the process alive; once it
    // is gone the wake answers false.
    std::weak_ptr<TermPTY::PTYProcess> weak = process;
    channel->start(process->pid(), [weak] {
        const auto shell = weak.lock();
        return shell && shell->wakeShellIfForeground();
    });

    const auto waitForSnapshot =
        [&](const std::string& text) -> std::optional<ShellBufferSnapshot> {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto snapshot = stream->observation().snapshot();
            if (snapshot && snapshot->text == text) return snapshot;
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    };

    // A report of an empty line means that zsh is at its prompt and reporting, so typing can
    // begin.
    ASSERT_TRUE(waitForSnapshot("")) << transcript.text();
    stream->noteInput();
    type("echo abc");
    const auto typed = waitForSnapshot("echo abc");
    ASSERT_TRUE(typed) << transcript.text();
    // The cursor counts bytes and stands at the end: four for "echo", one for the space, three for
    // "abc".
    EXPECT_EQ(typed->cursorUTF8Offset, 8);
    EXPECT_EQ(typed->continuationUTF8Count, 0);
    EXPECT_NE(raw.text().find("\x1b]7502;1;" + id + ";"), std::string::npos);
    EXPECT_EQ(transcript.text().find("7502"), std::string::npos) << "a report reached the engine";
    // zsh connects and greets in its own time; this gives it about two seconds.
    for (int i = 0; i < 200 && channel->availability() != ShellEditChannel::Availability::ready;
         ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(channel->availability(), ShellEditChannel::Availability::ready);

    // The callback refers to the local promise, so the lambda must not return before the answer
    // has come.
    const auto replace = [&](const ShellBufferSnapshot& snapshot, const std::string& text,
                             std::int64_t cursor) {
        std::promise<ShellEditResult> done;
        stream->noteInput();
        channel->replace(ShellBufferEdit(snapshot, text, cursor), {},
                         [&](ShellEditResult result) { done.set_value(result); });
        return done.get_future().get();
    };
    // The literal is split because \xa9 followed by d would be read as one longer hex number. The
    // cursor 5 lies just after "echo ", before the two bytes of the accented letter.
    EXPECT_EQ(replace(*typed,
                      "echo \xc3\xa9"
                      "dited",
                      5),
              ShellEditResult::applied());
    const auto edited = waitForSnapshot(
        "echo \xc3\xa9"
        "dited");
    ASSERT_TRUE(edited) << transcript.text();
    EXPECT_EQ(edited->cursorUTF8Offset, 5);
    EXPECT_GT(edited->revision, typed->revision);
    // The old snapshot no longer describes the buffer.
    EXPECT_EQ(replace(*typed, "echo stale", 5),
              ShellEditResult::refused(ShellEditResult::Refusal::stale));

    stream->noteInput();
    type("\r");
    const std::size_t ran = transcript.waitFor("\x1b]133;C;cmdline_url=echo%20%C3%A9dited");
    ASSERT_NE(ran, std::string::npos) << transcript.text();
    // Searched from the C mark on, because the same word already appeared while the line was being
    // edited. The terminal turns the newline of echo into \r\n.
    EXPECT_NE(transcript.waitFor("\xc3\xa9"
                                 "dited\r\n",
                                 ran),
              std::string::npos);
    EXPECT_EQ(transcript.text().find("7502"), std::string::npos);
    type("exit\r");
    EXPECT_TRUE(transcript.waitForEnd());
    channel->close();
}

}  // namespace
}  // namespace TermShell
