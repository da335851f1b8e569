// Engine snapshots on a real core: the byte limits, the refusal with excluded output, the
// budgeted replay (and that a refused one leaks nothing), hostile bytes, and a round trip whose
// replayed text rebuilds the same screen in a fresh engine and in tmux.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "TermEngine/snapshot/BudgetAllocator.h"
#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/folds/ShellMarks.h"

using namespace TermEngine::Testing;
using TermEngine::BudgetAllocator;
using TermEngine::TerminalSessionSnapshot;
using Failure = TerminalSessionSnapshot::Failure;

namespace {

// Words at chosen places, in colours, with a wide character and some scrollback above.
constexpr const char* kScene =
    "\x1b[2J\x1b[H"
    "alpha\r\n\x1b[5;10H\x1b[1;31mbravo\x1b[0m \xe4\xb8\xad\xe6\x96\x87\x1b[12;40Hcharlie"
    "\x1b[20;70H\x1b[44mdelta\x1b[0m\x1b[24;1Hecho";

// Runs the action and hands back the Failure it throws, so callers can compare it by value.
// Another exception type is not caught here and passes through.
Failure failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure;
    }
    // ADD_FAILURE fails the test without stopping it. That matters for callers that accept
    // invalidSnapshot: the value returned below would satisfy them, and only this record shows
    // that nothing was thrown.
    ADD_FAILURE() << "no failure";
    return Failure(Failure::Case::invalidSnapshot);
}

// Collects the command's standard output until the pipe ends. Errors are seen only if the command
// redirects them with 2>&1, and the exit status is dropped, so callers judge by the text alone.
std::string runCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 4096> buffer;
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    // pclose waits for the shell to exit, so the command is over when this returns.
    pclose(pipe);
    return out;
}

class SnapshotTest : public EngineFixture {
  protected:
    // On a 24-row screen, 40 lines that each end in a line break need 41 rows, so 17 have scrolled
    // off before the scene is drawn.
    TerminalSessionSnapshot sceneSnapshot() {
        for (int i = 0; i < 40; ++i) feed("scrolled line " + std::to_string(i) + "\r\n");
        feed(kScene);
        return engine_->snapshots().makeSnapshot(TerminalSessionSnapshot::kMaxSnapshotBytes);
    }
};

TEST_F(SnapshotTest, ReplayedTextRebuildsTheScreenInAFreshEngine) {
    const TerminalSessionSnapshot snapshot = sceneSnapshot();
    EXPECT_EQ(std::string(snapshot.bytes.begin(), snapshot.bytes.begin() + 8), "TESSLSNP");
    const std::string text = snapshot.replayText(TerminalSessionSnapshot::kMaxReplayTextBytes);
    // The size must match the fixture's 80 by 24, or the rows could not be compared one to one.
    TermEngine::TerminalEngine fresh(80, 24, TerminalEngine::kPaneScrollbackBytes);
    fresh.feedOutputText(text);
    const std::vector<std::string> lines = engine_->viewportLines();
    EXPECT_EQ(fresh.viewportLines(), lines);
    // Cursor positions count from 1: row 5, column 10 is index 4 with nine blanks before the word.
    // The escaped bytes are two wide characters in UTF-8.
    EXPECT_EQ(lines[4], "         bravo \xe4\xb8\xad\xe6\x96\x87");
    EXPECT_EQ(lines[23], "echo");
    // Making a snapshot changes nothing and can be repeated.
    EXPECT_EQ(engine_->snapshots().makeSnapshot(TerminalSessionSnapshot::kMaxSnapshotBytes),
              snapshot);
}

TEST_F(SnapshotTest, ReplayedTextRebuildsTheScreenInTmux) {
    const std::string text =
        sceneSnapshot().replayText(TerminalSessionSnapshot::kMaxReplayTextBytes);
    // The process id keeps the socket and file names of parallel runs apart. The named socket with
    // an empty configuration also keeps the user's own tmux server and settings out of the test.
    const std::string name = "ombry-snapshot-" + std::to_string(getpid());
    const char* temporary = std::getenv("TMPDIR");
    const std::string file =
        std::string(temporary != nullptr ? temporary : "/tmp") + "/" + name + ".vt";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before tmux reads it.
    std::ofstream(file, std::ios::binary) << text;
    const std::string tmux = "tmux -L " + name + " -f /dev/null ";
    // Raw mode stops the pane's terminal from turning line feeds into CR LF, which would alter the
    // replayed bytes. The signal is sent once cat has finished, and the sleep keeps the pane open
    // for the captures.
    const std::string created =
        runCommand(tmux + "new-session -d -x 80 -y 24 \"stty raw -echo; cat " + file + "; " + tmux +
                   "wait-for -S written; sleep 60\" 2>&1");
    ASSERT_EQ(created, "");
    // tmux remembers a signal sent before anyone waits, so the order of the two does not matter.
    // The timeout bounds the wait if the signal never comes.
    runCommand("timeout 60 " + tmux + "wait-for written 2>&1");
    std::string expected;
    for (const std::string& line : engine_->viewportLines()) expected += line + "\n";
    // tmux may still be parsing the last bytes it read when the signal arrives.
    std::string captured;
    // Up to 200 tries with 20 ms pauses, about 4 seconds of sleeping. The last capture is kept, so
    // a mismatch shows what tmux really held.
    for (int attempt = 0; attempt < 200; ++attempt) {
        captured = runCommand(tmux + "capture-pane -p 2>&1");
        if (captured == expected) break;
        usleep(20'000);
    }
    // Cleaning up before the comparison removes the server and the file even when the screens
    // differ.
    runCommand(tmux + "kill-server 2>&1");
    std::remove(file.c_str());
    EXPECT_EQ(captured, expected);
}

TEST_F(SnapshotTest, LimitsAreCheckedAndTheEngineStaysAsItWas) {
    feed(kScene);
    const std::vector<std::string> before = engine_->viewportLines();
    const std::uint64_t revision = engine_->screenshot().screenshotGridRevision();
    // The first three limits are out of range. 64 is a valid limit that is too small for this
    // screen, which the size check further down supports.
    for (const std::int64_t limit :
         {std::int64_t{0}, std::int64_t{-1}, TerminalSessionSnapshot::kMaxSnapshotBytes + 1,
          std::int64_t{64}}) {
        EXPECT_EQ(failureOf([&] { engine_->snapshots().makeSnapshot(limit); }),
                  Failure(Failure::Case::sizeLimit))
            << limit;
    }
    EXPECT_EQ(engine_->viewportLines(), before);
    EXPECT_EQ(engine_->screenshot().screenshotGridRevision(), revision);
    feed("\r\nmore");
    const TerminalSessionSnapshot snapshot =
        engine_->snapshots().makeSnapshot(TerminalSessionSnapshot::kMaxSnapshotBytes);
    EXPECT_GT(snapshot.bytes.size(), 64u);
    // Replay limits: the text's, then the budget's.
    for (const auto& [maxBytes, budget, expected] :
         std::vector<std::tuple<std::int64_t, std::int64_t, Failure::Case>>{
             {0, TerminalSessionSnapshot::kMaxAllocationBytes, Failure::Case::sizeLimit},
             {TerminalSessionSnapshot::kMaxReplayTextBytes + 1, 1, Failure::Case::sizeLimit},
             {1000, 0, Failure::Case::allocationLimit},
             {1000, TerminalSessionSnapshot::kMaxAllocationBytes + 1,
              Failure::Case::allocationLimit},
             {1000, 1, Failure::Case::allocationLimit},
             {16, TerminalSessionSnapshot::kMaxAllocationBytes, Failure::Case::sizeLimit},
         }) {
        // The second case breaks both limits and expects sizeLimit, so the text limit has to be
        // checked before the budget. A budget of 1 is in range but runs out during the replay, and
        // 16 bytes cannot hold the text.
        EXPECT_EQ(failureOf([&] { (void)snapshot.replayText(maxBytes, budget); }).kind(), expected)
            << maxBytes << " " << budget;
    }
}

TEST_F(SnapshotTest, RefusedWhileOutputIsExcluded) {
    feed(command("cat creds", "secret\r\n", 0) + kPrompt);
    engine_->screenshot().excludeLastOutput(engine_->screenshot().screenshotGridRevision(),
                                            "cat creds");
    EXPECT_EQ(failureOf([&] { engine_->snapshots().makeSnapshot(1000); }),
              Failure(Failure::Case::excludedOutput));
    // An exclusion that could not be resolved refuses too.
    engine_->screenshot().excludeLastOutput(0, "something else");
    EXPECT_EQ(failureOf([&] { engine_->snapshots().makeSnapshot(1000); }),
              Failure(Failure::Case::excludedOutput));
}

TEST_F(SnapshotTest, EveryBudgetTooSmallFailsWithTheLimitAndLeaksNothing) {
    const TerminalSessionSnapshot snapshot = sceneSnapshot();
    // The smallest budget that works (doubling, then halving the gap); every budget below it is
    // refused with the allocation limit and gives back every block it handed out.
    auto works = [&](std::uint64_t size) {
        // Each probe needs a fresh allocator, because the failed state and the live block count
        // belong to one replay.
        BudgetAllocator budget(size);
        try {
            (void)snapshot.replayText(TerminalSessionSnapshot::kMaxReplayTextBytes, budget);
            EXPECT_EQ(budget.liveBlocks(), 0);
            return true;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure, Failure(Failure::Case::allocationLimit)) << size;
            EXPECT_TRUE(budget.failed());
            EXPECT_EQ(budget.liveBlocks(), 0) << size;
            return false;
        }
    };
    std::uint64_t enough = 1;
    while (!works(enough)) {
        enough *= 2;
        ASSERT_LE(enough, std::uint64_t{TerminalSessionSnapshot::kMaxAllocationBytes});
    }
    // From here tooSmall is a refused size (or 0) and enough is one that works. With enough at
    // 1024, 512 was refused in the round before and 768 is tried next. The loop ends when the two
    // are neighbours.
    std::uint64_t tooSmall = enough / 2;
    while (enough - tooSmall > 1) {
        const std::uint64_t middle = tooSmall + (enough - tooSmall) / 2;
        (works(middle) ? enough : tooSmall) = middle;
    }
    // Samples the refused range evenly: if enough is 9700 the step is 100, giving 97 sizes from 1
    // to 9601. The minimum step of 1 keeps the loop moving when enough is below 97.
    for (std::uint64_t size = 1; size < enough; size += std::max<std::uint64_t>(1, enough / 97)) {
        BudgetAllocator budget(size);
        EXPECT_EQ(failureOf([&] {
                      (void)snapshot.replayText(TerminalSessionSnapshot::kMaxReplayTextBytes,
                                                budget);
                  }),
                  Failure(Failure::Case::allocationLimit))
            << size;
        EXPECT_EQ(budget.liveBlocks(), 0) << size;
    }
}

TEST_F(SnapshotTest, DamagedBytesAreRefusedWithTheirError) {
    const TerminalSessionSnapshot snapshot = sceneSnapshot();
    const std::vector<std::string> live = engine_->viewportLines();
    // Damage may surface as the reader's error or as invalidSnapshot. A size or allocation limit
    // does not count, since it would say nothing about the bytes.
    auto refused = [&](const TerminalSessionSnapshot& damaged) {
        const Failure failure = failureOf(
            [&] { (void)damaged.replayText(TerminalSessionSnapshot::kMaxReplayTextBytes); });
        return failure.kind() == Failure::Case::tesselt ||
               failure.kind() == Failure::Case::invalidSnapshot;
    };
    // Not a snapshot at all: the reader's own error code.
    const Failure garbage = failureOf([] {
        (void)TerminalSessionSnapshot{{'h', 'e', 'l', 'l', 'o'}}.replayText(1000);
    });
    EXPECT_EQ(garbage, Failure(Failure::Case::tesselt, TESSELT_INVALID_VALUE));
    EXPECT_TRUE(refused(TerminalSessionSnapshot{}));
    // Every cut, and a flipped bit every few bytes.
    const std::size_t size = snapshot.bytes.size();
    // The step grows with the length: every cut up to 64 bytes is tried, while around 640 it is
    // every eleventh. The full length is left out because it is the intact snapshot.
    for (std::size_t length = 0; length < size; length += 1 + length / 64) {
        TerminalSessionSnapshot cut{
            {snapshot.bytes.begin(), snapshot.bytes.begin() + static_cast<std::ptrdiff_t>(length)}};
        EXPECT_TRUE(refused(cut)) << length;
    }
    for (std::size_t at = 0; at < size; at += 1 + at / 32) {
        // A new copy each round keeps the damage to a single bit.
        TerminalSessionSnapshot flipped = snapshot;
        flipped.bytes[at] ^= 0x10;
        EXPECT_TRUE(refused(flipped)) << at;
    }
    // Trailing bytes after a whole snapshot.
    TerminalSessionSnapshot longer = snapshot;
    longer.bytes.push_back(0);
    EXPECT_TRUE(refused(longer));
    // The replays read only the snapshot's bytes, so the engine that made it must still show the
    // same screen.
    EXPECT_EQ(engine_->viewportLines(), live);
}

}  // namespace
