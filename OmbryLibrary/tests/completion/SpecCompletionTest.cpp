/*
 * Packs a handful of hand-written JSON specs in memory, opens them as an index and checks what is
 * offered at the end of a typed command line. One test feeds whole lines through the walk, which
 * follows finished words down the specs and matches the unfinished last word. The other checks the
 * splitting step alone, where a line becomes a list of finished words and the current one. Both
 * are tables of rows, so a new case is one more line with its expected result.
 */
#include <gtest/gtest.h>

#include "OmbryLibrary/completion/SpecIndex.h"
#include "OmbryLibrary/completion/SpecPackWriter.h"

namespace OmbryLibrary {
namespace {

using Kind = SpecCompletion::Kind;

// The tool of the walk's cases, a command runner, a tool reached by a load and an empty spec.
SpecIndex makeIndex() {
    // Key and typed word are given apart: the last spec is stored under cafe, while the word that
    // reaches it is café.
    std::map<std::string, SpecPackWriter::Specification> specs;
    specs["tool"] = {{"tool"}, R"({"n":["tool"],
        "s":[{"n":["build","b"],"d":"Build it","a":[{"n":"dir","t":["folders"]}]},
             {"n":["bench"]}],
        "o":[{"n":["-v","--verbose"],"p":1},
             {"n":["--out"],"a":[{"s":["a.txt","b.txt"]}]},
             {"n":["--maybe"],"a":[{"o":1,"s":["x"]}]}]})"};
    specs["runner"] = {{"runner"}, R"({"n":["runner"],"a":[{"n":"command","c":1}]})"};
    specs["alias"] = {{"alias"}, R"({"l":"tool"})"};
    // This spec loads itself. The line "looping " still has to end and offer sub, the subcommand
    // written beside the load.
    specs["looping"] = {{"looping"}, R"({"l":"looping","s":[{"n":["sub"]}]})"};
    specs["inline"] = {{"inline"}, R"({"a":[{"ls":{"s":[{"n":["inner"]}]}}]})"};
    // The first name has é as one code point, the second as e plus a combining accent. Typing the
    // second form must match both, and each suffix must start right after the accent, at "-latte"
    // and "-noir".
    specs["cafe"] = {{"caf\xC3\xA9"},
                     R"({"s":[{"n":["caf\u00e9-latte"]},{"n":["cafe\u0301-noir"]}]})"};
    return SpecIndex(SpecPackWriter::pack(specs, "test", "test", "test"));
}

// Flattens each row to kind:name/suffix, so a failed comparison prints readably. The suffix is
// what is left to type: "tool b" gives "subcommand:build/uild".
std::vector<std::string> namesOf(const std::vector<SpecCompletion>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(std::string(rawValue(row.kind)) + ":" + row.name + "/" + row.suffix);
    return out;
}

TEST(SpecCompletionTest, TheWalkOffersWhatMayComeNext) {
    auto index = makeIndex();
    struct Row {
        const char* line;
        int limit;
        std::vector<std::string> rows;
    };
    // After build, a dash offers -v but not --out, because only -v carries "p":1. A required
    // argument blocks options, so "--out -" gives nothing, while the optional one of --maybe lets
    // a finished -v be read as an option and b as a subcommand. "--out=x" already holds its
    // argument, and after "--" no subcommand is offered.
    const Row rows[] = {
        {"tool", 10, {}},
        {"nothing here", 10, {}},
        {"tool ", 10, {"subcommand:build/build", "subcommand:bench/bench"}},
        {"tool ", 1, {"subcommand:build/build"}},
        {"tool b", 10, {"subcommand:build/uild", "subcommand:bench/ench"}},
        {"tool build", 10, {}},
        {"tool build -", 10, {"option:-v/v"}},
        {"tool build --", 10, {"option:--verbose/verbose"}},
        {"tool -", 10, {"option:-v/v", "option:--out/-out", "option:--maybe/-maybe"}},
        {"tool --out ", 10, {"argument:a.txt/a.txt", "argument:b.txt/b.txt"}},
        {"tool --out=x b", 10, {"subcommand:build/uild", "subcommand:bench/ench"}},
        {"tool --out -", 10, {}},
        {"tool --out a.txt b", 10, {"subcommand:build/uild", "subcommand:bench/ench"}},
        {"tool --maybe -", 10, {}},
        {"tool --maybe -v b", 10, {"subcommand:build/uild", "subcommand:bench/ench"}},
        {"tool build ", 10, {"folders:/"}},
        {"tool build ", 0, {}},
        {"tool -- -x b", 10, {}},
        {"x | tool b", 10, {"subcommand:build/uild", "subcommand:bench/ench"}},
        {"cd src && tool b", 10, {"subcommand:build/uild", "subcommand:bench/ench"}},
        {"runner tool b", 10, {"subcommand:build/uild", "subcommand:bench/ench"}},
        {"runner runner runner tool b", 10, {"subcommand:build/uild", "subcommand:bench/ench"}},
        {"runner nothing b", 10, {}},
        {"alias b", 10, {"subcommand:build/uild", "subcommand:bench/ench"}},
        {"looping ", 10, {"subcommand:sub/sub"}},
        {"inline x ", 10, {"subcommand:inner/inner"}},
        {"/usr/bin/tool be", 10, {"subcommand:bench/nch"}},
        {"caf\xC3\xA9 cafe\xCC\x81",
         10,
         {"subcommand:caf\xC3\xA9-latte/-latte", "subcommand:cafe\xCC\x81-noir/-noir"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(namesOf(index.completions(row.line, row.limit)), row.rows) << row.line;
    }
    // The folders row has neither name nor suffix, so the table shows it as "folders:/". Its
    // summary, checked here, comes from the argument's name.
    const auto folder = index.completions("tool build ", 10);
    ASSERT_EQ(folder.size(), 1u);
    EXPECT_EQ(folder[0].summary, "dir");
    EXPECT_EQ(index.completions("tool b", 1)[0].summary, "Build it");
}

TEST(SpecCompletionTest, TheTokenizerSplitsLikeAShell) {
    struct Row {
        const char* line;
        std::vector<std::string> finished;
        std::string current;
    };
    // A quote still open leaves its text as the current word. A backslash is literal inside single
    // quotes and is dropped at the end of the line. Separators discard what came before them, so
    // "a; b | c & d\ne" leaves only e, yet a carriage return with its line feed stays inside the
    // word.
    const Row rows[] = {
        {"", {}, ""},
        {"tool build 'my dir' ", {"tool", "build", "my dir"}, ""},
        {"tool 'open quo", {"tool"}, "open quo"},
        {"tool \"a\\\"b\" c", {"tool", "a\"b"}, "c"},
        {"tool 'a\\b'", {"tool"}, "a\\b"},
        {"tool a\\ b", {"tool"}, "a b"},
        {"tool '' x", {"tool", ""}, "x"},
        {"tool   x\t", {"tool", "x"}, ""},
        {"a; b | c & d\ne", {}, "e"},
        {"tool x\\", {"tool"}, "x"},
        {"tool a\r\nb", {"tool"}, "a\r\nb"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SpecIndex::tokenize(row.line), (SpecIndex::Words{row.finished, row.current}))
            << row.line;
    }
}

}  // namespace
}  // namespace OmbryLibrary
