/*
 * Builds two repeatable sets of command lines, one ASCII and one not, and puts the same candidates
 * and queries through the in-process matcher and through an fzf process. The matcher reads the
 * lines from memory, fzf from text files written once into a folder that the benchmarks share. The
 * other half saves one changed command again and again into a full store, then writes that store's
 * bytes with plain system calls as a baseline. The baseline reads the file that the store
 * benchmark leaves behind, so the store benchmark has to run first.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "OmbryLibrary/library/CommandLibraryFile.h"
#include "OmbryLibrary/library/CommandStore.h"
#include "OmbryLibrary/library/FuzzyMatcher.h"
#include "bench/BenchFolder.h"
#include "bench/FzfFilter.h"

// The command library: FuzzyMatcher::Query::score over 10,000 ASCII and 10,000 non-ASCII command
// lines with queries of 1 to 10 characters, beside fzf --filter (Debian's fzf, one process per
// query, so its start-up counts; BM_FzfStartUp measures that alone on an empty input), all in
// wall-clock time since fzf's work happens in another process; and a
// store save of 10,000 commands (lock, change check, encode, private write, fsync, rename, folder
// sync) beside a bare write, fsync and rename of the same bytes. Items are candidates scored, or
// bytes written.
namespace {

namespace fs = std::filesystem;

constexpr std::size_t lineCount = 10'000;
constexpr std::size_t libraryCount = 10'000;

// Made on the first call and shared from then on, so a file written by one benchmark is still
// there for the next.
BenchFolder& folder() {
    static BenchFolder shared("library");
    return shared;
}

// Command lines made of words like a shell history's, the same every run.
std::vector<std::string> makeLines(bool ascii) {
    static const std::vector<std::string> asciiWords = {"git",      "status",
                                                        "checkout", "feature/login",
                                                        "docker",   "compose",
                                                        "up",       "-d",
                                                        "kubectl",  "get",
                                                        "pods",     "--all",
                                                        "ssh",      "deploy@prod-01",
                                                        "make",     "-j8",
                                                        "test",     "grep",
                                                        "-rn",      "TODO",
                                                        "src/",     "cargo",
                                                        "build",    "--release",
                                                        "npm",      "run",
                                                        "lint",     "ls",
                                                        "-la",      "~/Projects",
                                                        "python3",  "manage.py",
                                                        "migrate",  "tail",
                                                        "-f",       "/var/log/syslog"};
    // In UTF-8 these mix characters of one, two, three and four bytes, so an offset in bytes is
    // not an offset in characters.
    static const std::vector<std::string> otherWords = {"caf\u00e9",
                                                        "r\u00e9sum\u00e9.txt",
                                                        "\u00fcbersicht",
                                                        "\u0437\u0430\u043f\u0443\u0441\u043a",
                                                        "\u65e5\u672c\u8a9e",
                                                        "na\u00efve",
                                                        "\u00c5ngstr\u00f6m",
                                                        "stra\u00dfe",
                                                        "\u03b1\u03c1\u03c7\u03b5\u03af\u03bf",
                                                        "\U0001F680launch"};
    // A fixed seed with plain remainders gives the same lines under every standard library. The
    // standard fixes the output of mt19937 but not that of its distributions.
    std::mt19937 random(77);
    std::vector<std::string> lines;
    lines.reserve(lineCount);
    for (std::size_t index = 0; index < lineCount; ++index) {
        std::string line;
        // Two to seven words, from remainders 0 to 5. The minimum of two also means that word 1
        // below exists in every line.
        const std::size_t words = 2 + random() % 6;
        for (std::size_t word = 0; word < words; ++word) {
            if (!line.empty()) line += ' ';
            // Word 1 comes from otherWords in each non-ASCII line, so none of them is plain ASCII;
            // the other words do so about one time in three. The draw happens only when the tests
            // before it leave the choice open, so reordering them would shift the later draws and
            // change the lines.
            const bool foreign = !ascii && (word == 1 || random() % 3 == 0);
            const auto& list = foreign ? otherWords : asciiWords;
            line += list[random() % list.size()];
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

const std::vector<std::string>& lines(bool ascii) {
    // The first call builds both sets, whichever is asked for. Callers call this before their
    // timed loop, which keeps the building out of the measurement, and the references stay valid
    // until the program exits.
    static const std::vector<std::string> asciiLines = makeLines(true);
    static const std::vector<std::string> otherLines = makeLines(false);
    return ascii ? asciiLines : otherLines;
}

// A query of the given length in characters: every other character of a line, so it matches
// with gaps.
std::string queryOf(bool ascii, std::size_t length) {
    const std::string& line = lines(ascii)[length * 97];
    // Gives the offset just past the character that starts at the given one. Bytes of the form
    // 10xxxxxx continue a UTF-8 character, and stopping on one would put half a character into the
    // query.
    const auto characterEnd = [&](std::size_t at) {
        ++at;
        while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
        return at;
    };
    std::string query;
    std::size_t characters = 0;
    // Takes one character and steps over the next. From "git status" a length of 3 takes offsets
    // 0, 2 and 4, which gives "gts".
    for (std::size_t at = 0; characters < length && at < line.size(); ++characters) {
        const std::size_t end = characterEnd(at);
        query.append(line, at, end - at);
        at = end < line.size() ? characterEnd(end) : end;
    }
    // A short line can run out first: "ls up" yields only three characters, so a length of 5 gets
    // two more from here. A query filled up this way need not match its own line.
    for (; characters < length; ++characters) query += 'e';
    return query;
}

void scoreAll(benchmark::State& state, bool ascii) {
    const auto& candidates = lines(ascii);
    const std::string query = queryOf(ascii, static_cast<std::size_t>(state.range(0)));
    std::int64_t matched = 0;
    for (auto _ : state) {
        // Prepared inside the loop, so the cost of setting up the query counts once for each pass
        // over the candidates.
        const OmbryLibrary::FuzzyMatcher::Query prepared(query);
        // Reset on each pass, so the counter shows the matches of a single pass however many
        // iterations run.
        matched = 0;
        for (const auto& candidate : candidates) matched += prepared.score(candidate).has_value();
        benchmark::DoNotOptimize(matched);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * candidates.size()));
    state.counters["matched"] = static_cast<double>(matched);
    state.SetLabel("query \"" + query + "\"");
}

void BM_FuzzyMatcherASCII(benchmark::State& state) {
    scoreAll(state, true);
}
void BM_FuzzyMatcherUnicode(benchmark::State& state) {
    scoreAll(state, false);
}
BENCHMARK(BM_FuzzyMatcherASCII)->DenseRange(1, 10)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FuzzyMatcherUnicode)->DenseRange(1, 10)->Unit(benchmark::kMicrosecond)->UseRealTime();

fs::path linesFile(bool ascii) {
    const fs::path path = folder().path / (ascii ? "ascii.txt" : "unicode.txt");
    // The first query for a set writes the file and the later ones reuse it. The stream closes
    // with this block, so the lines are all written before fzf opens the path.
    if (!fs::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        for (const auto& line : lines(ascii)) out << line << '\n';
    }
    return path;
}

void fzfAll(benchmark::State& state, bool ascii) {
    const fs::path input = linesFile(ascii);
    const std::string query = queryOf(ascii, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        if (!OmbryBench::runFzf(query, input)) {
            state.SkipWithError("fzf is not installed (Debian package fzf)");
            return;
        }
    }
    // Each process filters the whole file, so an iteration counts lineCount items, the same unit
    // as in scoreAll.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lineCount));
    state.SetLabel("query \"" + query + "\"");
}

void BM_FzfFilterASCII(benchmark::State& state) {
    fzfAll(state, true);
}
void BM_FzfFilterUnicode(benchmark::State& state) {
    fzfAll(state, false);
}
BENCHMARK(BM_FzfFilterASCII)->DenseRange(1, 10)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FzfFilterUnicode)->DenseRange(1, 10)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FzfStartUp(benchmark::State& state) {
    const fs::path empty = folder().path / "empty.txt";
    // The temporary stream creates the file and closes it at the end of this statement.
    std::ofstream(empty).flush();
    for (auto _ : state) {
        if (!OmbryBench::runFzf("e", empty)) {
            state.SkipWithError("fzf is not installed (Debian package fzf)");
            return;
        }
    }
}
BENCHMARK(BM_FzfStartUp)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Apart from the id and the creation time, the contents follow from the index. Index 40, for
// example, gives project 3, tag7 and a use count of 1.
OmbryLibrary::SavedCommand libraryCommand(std::size_t index) {
    OmbryLibrary::SavedCommand command;
    command.id = VarekAICore::UUID::random();
    command.title = "Command " + std::to_string(index);
    command.commandTemplate = lines(true)[index % lineCount] + " {{target:main}}";
    command.details = "Saved from the history of project " + std::to_string(index % 37) + ".";
    command.tags = {"work", "tag" + std::to_string(index % 11)};
    command.createdAt = std::chrono::system_clock::now();
    command.useCount = static_cast<std::int64_t>(index % 13);
    return command;
}

void BM_StoreSave10000(benchmark::State& state) {
    const fs::path file = folder().path / "store" / "commands.json";
    fs::remove_all(file.parent_path());
    std::vector<OmbryLibrary::SavedCommand> all;
    for (std::size_t index = 0; index < libraryCount; ++index) all.push_back(libraryCommand(index));
    fs::create_directories(file.parent_path());
    // The library is encoded and written in one go, since filling it through save would cost
    // 10,000 saves. The file has to be complete before the store is constructed, and the count
    // check below confirms that it was loaded.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << OmbryLibrary::CommandLibraryFile::encode(all);
    OmbryLibrary::CommandStore store(file, false);
    if (store.commands().size() != libraryCount) {
        state.SkipWithError("the library did not load");
        return;
    }
    OmbryLibrary::SavedCommand changed = all.front();
    std::int64_t written = 0;
    for (auto _ : state) {
        // The id stays the same while the count rises, so each save brings a real change to the
        // same command.
        changed.useCount += 1;
        store.save(changed);
        // Read after each save, so the total follows the file if its encoded length changes.
        written += static_cast<std::int64_t>(fs::file_size(file));
    }
    state.SetBytesProcessed(written);
}
BENCHMARK(BM_StoreSave10000)->Unit(benchmark::kMillisecond)->Iterations(20);

void bareWrite(benchmark::State& state, bool syncFolder) {
    const fs::path file = folder().path / "store" / "commands.json";
    // The bytes come from the store's own file, so a benchmark filter that leaves out
    // BM_StoreSave10000 ends here with an error.
    if (!fs::exists(file)) {
        state.SkipWithError("run BM_StoreSave10000 first");
        return;
    }
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const fs::path bare = folder().path / "store" / "bare.json";
    // In the same folder as the target, so the rename stays within one file system and replaces
    // bare.json in one step.
    const std::string temporary = bare.string() + ".tmp";
    for (auto _ : state) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // The steps run from left to right and stop at the first failure; a short write counts as
        // one. The fsync precedes the rename, so that after a crash the final name does not stand
        // for contents that had not reached the disk.
        if (fd < 0 ||
            ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0 ||
            ::rename(temporary.c_str(), bare.c_str()) != 0) {
            state.SkipWithError("the bare write failed");
            return;
        }
        // The fsync above covers the file's contents, but a rename changes the folder's entries,
        // which are synced through a descriptor of the folder itself.
        if (syncFolder) {
            const int folderFD =
                ::open(bare.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::fsync(folderFD);
            ::close(folderFD);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_BareWriteFsyncRename10000(benchmark::State& state) {
    bareWrite(state, false);
}
// The same with the folder sync that makes the rename durable, as the store does.
void BM_BareWriteFsyncRenameFolderSync10000(benchmark::State& state) {
    bareWrite(state, true);
}
// Benchmarks run in order of registration by default, so these two belong below BM_StoreSave10000.
// They use its iteration count as well.
BENCHMARK(BM_BareWriteFsyncRename10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareWriteFsyncRenameFolderSync10000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
