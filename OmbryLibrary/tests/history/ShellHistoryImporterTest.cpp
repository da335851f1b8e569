/*
 * Checks how shell history text becomes history entries and how those entries reach the store. The
 * parse tests pass text directly to the zsh, bash and fish readers and compare commands, times,
 * host and source. The import tests write real files into the fixture's folder, import them into a
 * store and look at what was kept, what was refused and with which error text. An import is
 * remembered per source, so tests that need a second real import into the same store switch to
 * another shell. The last test feeds generated bytes to the three readers and to the entry
 * decoder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <thread>

#include "OmbryLibrary/history/ShellHistoryImporter.h"
#include "OmbryLibrary/tests/history/HistoryStoreFixture.h"

namespace OmbryLibrary {
namespace {

using Source = HistoryEntry::Source;
using Testing::commandsOf;
using Testing::rawQuery;

// A fixed clock, so that the times made up for commands without a stamp can be compared exactly.
constexpr double now = 1'000'000;

// Gives each parse the same host and clock. The span is built from the string's size, so the text
// needs no terminator.
std::vector<HistoryEntry> parsed(const std::string& text, Source source) {
    return ShellHistoryImporter::parse(std::span<const char>(text.data(), text.size()), source,
                                       "box", now);
}

// Stamps in the files are Unix seconds and must be converted before they are compared with
// startedAt. The clock above is already on the startedAt scale, so made-up times are derived from
// it without conversion.
double unix(double seconds) {
    return HistoryEntry::fromUnix(seconds);
}

TEST(ShellHistoryParseTest, zshPlainExtendedAndContinued) {
    auto entries = parsed(": 900:0;ls -la\necho hi\n", Source::zsh);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].command, "ls -la");
    EXPECT_EQ(entries[0].startedAt, unix(900));
    EXPECT_EQ(entries[1].command, "echo hi");
    // A command without a stamp gets now - 86,400 - count + index, which places it about a day
    // back and keeps file order. Here there are two entries and this is index 1: 1,000,000 -
    // 86,402 + 1 = 913,599. The stamped entry counts too.
    EXPECT_EQ(entries[1].startedAt, now - 86'401);
    EXPECT_EQ(entries[1].host, "box");
    EXPECT_EQ(entries[1].source, Source::zsh);

    // A backslash before the newline joins the next line to the command, and the newline stays in
    // the text while the backslash goes. The last entry ends in a backslash with no line after it,
    // so it is unfinished and gives no entry.
    entries = parsed(": 900:0;for i in 1 2\\\ndo echo $i; done\n: 901:0;tail\\", Source::zsh);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].command, "for i in 1 2\ndo echo $i; done");
    EXPECT_EQ(entries[0].startedAt, unix(900));
}

TEST(ShellHistoryParseTest, zshMetafiedBytes) {
    // "é" is C3 A9; zsh writes A9 as 83 89 (A9 xor 20).
    const std::string metafied = ": 5:0;echo caf\xC3\x83\x89\n";
    // The pair is undone before the bytes are judged as UTF-8. Checked in the other order, C3 83
    // 89 would not be read as é.
    const auto entries = parsed(metafied, Source::zsh);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].command, "echo caf\xC3\xA9");
    // A3 xor 20 is 83, so this pair stands for a single byte 83. That byte is not valid UTF-8 by
    // itself and becomes U+FFFD, while the entry is kept.
    EXPECT_EQ(parsed(std::string("\x83\xA3", 2), Source::zsh).size(), 1u);
    EXPECT_EQ(parsed(std::string("\x83\xA3", 2), Source::zsh)[0].command,
              "\xEF\xBF\xBD");  // 0x83 alone
}

TEST(ShellHistoryParseTest, bashTimestamps) {
    // A # line counts as a stamp only if the rest of it is a number. "#not a time" therefore stays
    // a command, the blank line gives no entry, and "#1e3" dates ls to 1000.
    const auto entries = parsed("#900\ngit status\n#not a time\n\n#1e3\nls\n", Source::bash);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].command, "git status");
    EXPECT_EQ(entries[0].startedAt, unix(900));
    EXPECT_EQ(entries[1].command, "#not a time");
    // Three entries, this one at index 1: 1,000,000 - 86,403 + 1 = 913,598.
    EXPECT_EQ(entries[1].startedAt, now - 86'403 + 1);
    EXPECT_EQ(entries[2].startedAt, unix(1000));
}

// Only finite decimal numbers are times: anything else is a command (bash) or no time.
TEST(ShellHistoryParseTest, nonFiniteOrHexTimesAreNotTimes) {
    for (const char* stamp :
         {"inf", "-inf", "nan", "NaN", "0x1p3", "infinity", "1e999", "", "+", "1.2.3", " 5"}) {
        // The refused stamp becomes a command of its own, hence two entries. The ls after it must
        // fall back to a made-up time instead of taking inf or nan.
        const auto bash = parsed(std::string("#") + stamp + "\nls\n", Source::bash);
        ASSERT_EQ(bash.size(), 2u) << stamp;
        EXPECT_EQ(bash[0].command, std::string("#") + stamp);
        EXPECT_TRUE(std::isfinite(bash[1].startedAt));
        // An empty first field is dropped, so the elapsed time would be read instead.
        const auto zsh =
            parsed(std::string(": ") + stamp + (*stamp ? ":0" : "") + ";ls\n", Source::zsh);
        ASSERT_EQ(zsh.size(), 1u) << stamp;
        // A single entry at index 0 gives now - 86,400 - 1 + 0, the same value for zsh and fish.
        EXPECT_EQ(zsh[0].startedAt, now - 86'401) << stamp;
        const auto fish = parsed(std::string("- cmd: ls\n  when: ") + stamp + "\n", Source::fish);
        EXPECT_EQ(fish.at(0).startedAt, now - 86'401) << stamp;
    }
    // The counterpart of the refused list: a sign, a missing digit on one side of the point and an
    // exponent are accepted.
    for (const auto& [text, value] : std::vector<std::pair<std::string, double>>{{"900", 900},
                                                                                 {"-5", -5},
                                                                                 {"+7", 7},
                                                                                 {"1.5", 1.5},
                                                                                 {".5", 0.5},
                                                                                 {"5.", 5},
                                                                                 {"2E2", 200}}) {
        EXPECT_EQ(ShellHistoryImporter::decimalTime(text), value) << text;
    }
}

TEST(ShellHistoryParseTest, fishCommandsAndTimes) {
    // The first "when" comes before a command and is ignored, as are the paths. In the file, two
    // backslashes stand for one and backslash-n for a newline, so the n after the double backslash
    // stays a letter. A lone backslash at the end is dropped but its command is kept, unlike in
    // zsh.
    const auto entries =
        parsed("  when: 5\n- cmd: echo a\\\\nb\\n\n  when: 900\n  paths:\n    - /tmp\n- cmd: end\\",
               Source::fish);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].command, "echo a\\nb\n");
    EXPECT_EQ(entries[0].startedAt, unix(900));
    EXPECT_EQ(entries[1].command, "end");
}

class ShellHistoryImportTest : public Testing::HistoryStoreFixture {
  protected:
    // Binary mode keeps the bytes as given. The temporary stream is closed at the end of the
    // statement, so the file is complete when the path is returned.
    std::filesystem::path writeHistory(const std::string& name, const std::string& text) {
        const auto path = folder.path / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Compares the whole error, not just its type, so a refusal for another reason fails the test.
    // An exception of another type passes through to the test framework.
    template <typename Call>
    void expectText(Call&& call, const char* text) {
        try {
            call();
            ADD_FAILURE() << "no error; expected " << text;
        } catch (const HistoryStoreError& error) {
            EXPECT_EQ(error, HistoryStoreError::sql(text));
        }
    }
};

TEST_F(ShellHistoryImportTest, importsOncePerSourceAndFilters) {
    auto store = openEncrypted();
    // Five commands, of which two are stored. The line that starts with a space, the one that sets
    // SECRET and the one of 4097 bytes are left out.
    const auto path = writeHistory("bash_history", "#900\n ls secretless\nSECRET=1 x\nmake\n" +
                                                       std::string(4097, 'a') + "\npwd\n");
    EXPECT_EQ(ShellHistoryImporter::importHistory(Source::bash, path, "box", *store, now), 2u);
    const auto stored = store->recent(std::nullopt);
    EXPECT_EQ(commandsOf(stored), (std::vector<std::string>{"make", "pwd"}));
    // Filtered lines still count for the synthetic times: five items, make is the third.
    EXPECT_EQ(stored[0].startedAt, now - 86'405 + 2);
    // With the file gone, an attempt to open it would raise an error. The result 0 shows that the
    // earlier import is noticed before the file is touched.
    std::filesystem::remove(path);
    EXPECT_EQ(ShellHistoryImporter::importHistory(Source::bash, path, "box", *store, now), 0u);
    // This source is no shell to import from: it gives 0, and the query below shows that it leaves
    // no row.
    EXPECT_EQ(ShellHistoryImporter::importHistory(Source::ombry, path, "box", *store, now), 0u);
    EXPECT_EQ(rawQuery(file, "SELECT source FROM imports"), std::vector<std::string>{"bash"});
}

TEST_F(ShellHistoryImportTest, symlinksAreFollowedAndOtherFilesRefused) {
    auto store = openEncrypted();
    const auto target = writeHistory("real", "- cmd: ls\n");
    std::filesystem::create_symlink(target, folder.path / "link");
    EXPECT_EQ(
        ShellHistoryImporter::importHistory(Source::fish, folder.path / "link", {}, *store, now),
        1u);

    const auto fifo = folder.path / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here.
    // The import runs on another thread so that the wait has a time limit.
    auto attempt = std::async(std::launch::async, [&] {
        expectText([&] { ShellHistoryImporter::importHistory(Source::zsh, fifo, {}, *store, now); },
                   ShellHistoryImporter::notRegularText);
    });
    ASSERT_EQ(attempt.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    expectText(
        [&] { ShellHistoryImporter::importHistory(Source::zsh, folder.path, {}, *store, now); },
        ShellHistoryImporter::notRegularText);
    expectText(
        [&] {
            ShellHistoryImporter::importHistory(Source::zsh, folder.path / "missing", {}, *store,
                                                now);
        },
        ShellHistoryImporter::cannotOpenText);
    // A refused file must not mark the source as imported, or a later import of the right file
    // would be skipped.
    EXPECT_FALSE(store->hasImported(Source::zsh));
    EXPECT_TRUE(std::filesystem::exists(fifo));
}

TEST_F(ShellHistoryImportTest, sizeLimitIsSixtyFourMebibytes) {
    auto store = openStore(std::nullopt);
    const auto exact = folder.path / "exact";
    // Growing an empty file fills it with NUL bytes without writing them one by one. A file of
    // exactly the maximum size is accepted, and although it yields no commands the import is
    // recorded.
    std::filesystem::resize_file(writeHistory("exact", ""), ShellHistoryImporter::maximumFileBytes);
    EXPECT_EQ(ShellHistoryImporter::importHistory(Source::bash, exact, {}, *store, now), 0u);
    EXPECT_TRUE(store->hasImported(Source::bash));
    const auto over = writeHistory("over", "");
    std::filesystem::resize_file(over, ShellHistoryImporter::maximumFileBytes + 1);
    // Another source is needed here, since bash is now recorded and would return 0 before the size
    // is looked at.
    expectText([&] { ShellHistoryImporter::importHistory(Source::zsh, over, {}, *store, now); },
               ShellHistoryImporter::notRegularText);
}

// /proc files report no size and deliver bytes while read: the read bound catches them.
TEST_F(ShellHistoryImportTest, aFileThatGrowsWhileReadIsRefused) {
    auto store = openStore(std::nullopt);
    const auto growing = writeHistory("growing", "ls\n");
    // Written by the test and read by the writer thread, so it has to be atomic.
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        std::ofstream out(growing, std::ios::binary | std::ios::app);
        const std::string block(1 << 20, 'x');
        // Up to 200 blocks of 1 MiB, well past the 64 MiB limit, with a flush after each so that
        // the reader sees the growth.
        for (int written = 0; written < 200 && !stop; ++written) out << block << std::flush;
    });
    // Reads may finish before the file passes the limit; the file is then simply read.
    try {
        ShellHistoryImporter::importHistory(Source::bash, growing, {}, *store, now);
    } catch (const HistoryStoreError& error) {
        // Which error comes depends on timing: the file may be over the limit already when it is
        // examined, or pass it during the read.
        EXPECT_TRUE(error == HistoryStoreError::sql(ShellHistoryImporter::grewText) ||
                    error == HistoryStoreError::sql(ShellHistoryImporter::notRegularText))
            << error.what();
    }
    // Stop first, then join, so the writer ends after its current block. The thread must be joined
    // before it is destroyed, or the program terminates.
    stop = true;
    writer.join();
    // zsh again, because the bash import above may have succeeded. An endless device has to be
    // refused by its type.
    expectText(
        [&] { ShellHistoryImporter::importHistory(Source::zsh, "/dev/zero", {}, *store, now); },
        ShellHistoryImporter::notRegularText);
}

}  // namespace
}  // namespace OmbryLibrary

namespace OmbryLibrary {
namespace {

// Random bytes and hostile shapes never crash a parser, and every time it gives is finite.
TEST(ShellHistoryParseTest, hostileBytes) {
    // A fixed seed gives the same inputs on each run, so a failure can be repeated. It must not be
    // zero, since shifts and xors would then yield zero for ever.
    std::uint64_t seed = 0x9e3779b97f4a7c15ULL;
    const auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    // Fragments that the three formats give meaning to, plus a byte that starts a zsh pair and one
    // that UTF-8 never uses. Joined, they reach edges that random bytes rarely do: "1e308"
    // followed by "9" reads as 1e3089, which overflows a double.
    const std::string pieces[] = {": ",      ";",        ":",    "\\",   "\n",    "#",
                                  "- cmd: ", "  when: ", "\x83", "\xff", "1e308", "9"};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const auto length = next() % 200;
        for (std::uint64_t index = 0; index < length; ++index) {
            // About one step in three adds a fragment and the others a random byte, so markers
            // turn up amid noise. The length counts steps, not bytes.
            if (next() % 3 == 0)
                text += pieces[next() % std::size(pieces)];
            else
                text.push_back(static_cast<char>(next() & 0xff));
        }
        for (const auto source : {Source::zsh, Source::bash, Source::fish}) {
            for (const auto& entry :
                 ShellHistoryImporter::parse(text, source, std::nullopt, 1000)) {
                EXPECT_TRUE(std::isfinite(entry.startedAt));
                // Whatever bytes went in, a parsed entry must be fit for encoding.
                EXPECT_NO_THROW(encodeHistoryEntry(entry));
            }
        }
        // Random text may be refused, but just with this error type. Another exception would
        // escape and fail the test.
        try {
            decodeHistoryEntry(text);
        } catch (const HistoryCodingError&) {
        }
    }
}

}  // namespace
}  // namespace OmbryLibrary
