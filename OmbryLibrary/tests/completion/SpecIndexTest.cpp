/*
 * Builds packs byte by byte, some valid and some damaged, and checks how the index reacts at three
 * levels. A broken header or index makes the constructor throw, a broken spec entry only makes its
 * own lookup return null, and a single node is decoded or refused by the types of its fields. The
 * last test opens the pack made by the build instead and completes a real command with it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "OmbryLibrary/completion/SpecIndex.h"
#include "OmbryLibrary/completion/SpecPackWriter.h"
#include "common/InstalledData.h"

namespace OmbryLibrary {
namespace {

using Case = SpecIndex::PackError::Case;
namespace Writer = SpecPackWriter;

// Writes the magic followed by two 32-bit numbers, lowest byte first: a length of 1000 becomes E8
// 03 00 00. The cast keeps just the low eight bits of each shifted value.
std::vector<std::uint8_t> header(std::string magic, std::uint32_t version, std::uint32_t length) {
    std::vector<std::uint8_t> out(magic.begin(), magic.end());
    for (const std::uint32_t value : {version, length})
        for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(value >> shift));
    return out;
}

// Pastes both arguments into the index text without checking them, which lets callers hand in JSON
// of the wrong shape or depth.
std::string indexWith(const std::string& specs,
                      const std::string& commands = R"({"tool":"tool"})") {
    return R"({"v":1,"source":{"repo":"r","commit":"c","license":"l"},"excluded":[],"commands":)" +
           commands + R"(,"specs":)" + specs + "}";
}

// Gives nullopt when the pack opens. Only PackError is caught, so any other exception escapes and
// fails the test.
std::optional<Case> refusal(const std::vector<std::uint8_t>& pack) {
    try {
        SpecIndex index(pack);
        return std::nullopt;
    } catch (const SpecIndex::PackError& error) {
        return error.failureCase();
    }
}

TEST(SpecIndexTest, HostilePacksAreRefused) {
    const auto good = Writer::pack(indexWith("{}"), {});
    auto shortPack = good;
    // The header takes 12 bytes, four of magic and two numbers of four, so this is one byte short.
    // It is reported as badMagic although the magic itself is intact.
    shortPack.resize(11);
    auto badMagic = good;
    badMagic[0] = 'X';
    // The header promises 1000 bytes of index and a single one follows.
    auto longIndex = header("OXSP", 1, 1000);
    longIndex.push_back('{');
    struct Row {
        const char* what;
        std::vector<std::uint8_t> pack;
        std::optional<Case> refused;
    };
    // The first row is the control: the same helper text must open, or the refusals below would
    // prove nothing. The deep row puts 5000 nested arrays where the commands belong and must come
    // back as an ordinary badIndex.
    const Row rows[] = {
        {"good", good, std::nullopt},
        {"11 bytes", shortPack, Case::badMagic},
        {"magic", badMagic, Case::badMagic},
        {"version 2", Writer::pack(indexWith("{}"), {}, 2), Case::badVersion},
        {"index past the end", longIndex, Case::badIndex},
        {"empty index", Writer::pack("", {}), Case::badIndex},
        {"no source", Writer::pack(R"({"v":1,"excluded":[],"commands":{},"specs":{}})", {}),
         Case::badIndex},
        {"source lacks commit",
         Writer::pack(
             R"({"v":1,"source":{"repo":"r","license":"l"},"excluded":[],"commands":{},"specs":{}})",
             {}),
         Case::badIndex},
        {"specs of strings", Writer::pack(indexWith(R"({"tool":["0","1"]})"), {}), Case::badIndex},
        {"deep index",
         Writer::pack(indexWith("{}", std::string(5000, '[') + std::string(5000, ']')), {}),
         Case::badIndex},
        {"not JSON", Writer::pack("{\"v\":", {}), Case::badIndex},
    };
    for (const auto& row : rows) EXPECT_EQ(refusal(row.pack), row.refused) << row.what;
}

TEST(SpecIndexTest, BadRangesAndBlobsGiveNothingEachTime) {
    const auto blob = Writer::deflateRaw(R"({"n":["tool"]})");
    // Spaces deflate to very little, so the blob is small while its text is one byte over the
    // limit. Only a check on the inflated size can refuse it.
    const auto bomb = Writer::deflateRaw(std::string(SpecIndex::maximumInflatedBytes + 1, ' '));
    const auto invalid = Writer::deflateRaw("{not json");
    // The brackets balance, so depth is the sole thing wrong with this JSON as text.
    const auto deep = Writer::deflateRaw(std::string(100'000, '[') + std::string(100'000, ']'));
    // Here each level is a well-formed spec with one subcommand, nested 200 times, so the nesting
    // of nodes is tested apart from that of bare arrays.
    const auto deepNodes = [] {
        std::string text;
        for (int i = 0; i < 200; ++i) text += R"({"s":[)";
        text += "{}";
        for (int i = 0; i < 200; ++i) text += "]}";
        return Writer::deflateRaw(text);
    }();
    std::vector<std::uint8_t> blobs(9, 0);  // a blob area of 9 bytes before the real blobs
    // Maps each name to the offset and length of its blob, counted from the start of the blob
    // area.
    std::map<std::string, std::pair<std::size_t, std::size_t>> at;
    for (const auto& [name, bytes] :
         std::vector<std::pair<std::string, std::vector<std::uint8_t>>>{{"good", blob},
                                                                        {"bomb", bomb},
                                                                        {"invalid", invalid},
                                                                        {"deep", deep},
                                                                        {"deepNodes", deepNodes}}) {
        // The offset has to be taken before the insert, while the size is still where the new blob
        // will start. The first one therefore gets offset 9.
        at[name] = {blobs.size(), bytes.size()};
        blobs.insert(blobs.end(), bytes.begin(), bytes.end());
    }
    // Each entry ends with a comma, which is valid only because the fixed entries appended below
    // always follow.
    std::string specs = "{";
    for (const auto& [name, range] : at)
        specs += "\"" + name + "\":[" + std::to_string(range.first) + "," +
                 std::to_string(range.second) + "],";
    // These entries must not stop the pack from opening. "one" has no length, "past" runs far
    // beyond the blobs, and "huge" uses the largest signed 64-bit number twice, so adding offset
    // and length would overflow. "truncated" starts at the good blob but stops two bytes early,
    // inside the compressed data.
    specs +=
        R"("zero":[0,0],"one":[5],"negative":[-1,10],"past":[0,100000000],"huge":[9223372036854775807,9223372036854775807],"truncated":[)" +
        std::to_string(at["good"].first) + "," + std::to_string(at["good"].second - 2) + "]}";
    // The command lost names a spec key that has no entry at all.
    SpecIndex index(Writer::pack(indexWith(specs, R"({"tool":"good","lost":"missing"})"), blobs));
    for (const char* key : {"zero", "one", "negative", "past", "huge", "truncated", "bomb",
                            "invalid", "deep", "deepNodes", "missing"}) {
        EXPECT_EQ(index.nodeForKey(key), nullptr) << key;
        EXPECT_EQ(index.nodeForKey(key), nullptr) << key;  // failures are not remembered
    }
    EXPECT_EQ(index.node("lost"), nullptr);
    const auto node = index.nodeForKey("good");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->names, std::vector<std::string>{"tool"});
    EXPECT_EQ(index.nodeForKey("good"), node);  // served from the cache
    // A path is looked up by its last component, even with a slash at the end, and the same node
    // pointer must come back.
    for (const char* word : {"/usr/bin/tool", "tool", "/usr/bin/tool/"})
        EXPECT_EQ(index.node(word), node) << word;
    // The names come back sorted, and lost is listed although its spec can't be found.
    EXPECT_EQ(index.commandNames(), (std::vector<std::string>{"lost", "tool"}));
}

TEST(SpecIndexTest, FlagsAreNumbersAndTemplatesAreFiltered) {
    struct Row {
        const char* json;
        bool decodes;
        bool persistent;
    };
    // Only the number 1 sets the flag; 0, 2 and null decode and leave it off. A boolean or a
    // string in its place refuses the whole node, as does a bare string for the names or an array
    // at the top, while the unknown key x is ignored.
    for (const Row& row : {Row{R"({"p":1})", true, true}, Row{R"({"p":0})", true, false},
                           Row{R"({"p":2})", true, false}, Row{R"({"p":null})", true, false},
                           Row{R"({"p":true})", false, false}, Row{R"({"p":"1"})", false, false},
                           Row{R"({"n":"tool"})", false, false}, Row{R"({"x":[1,2]})", true, false},
                           Row{R"([])", false, false}}) {
        const auto node = SpecNode::decode(row.json);
        EXPECT_EQ(node != nullptr, row.decodes) << row.json;
        if (node) {
            EXPECT_EQ(node->isPersistent, row.persistent) << row.json;
        }
    }
    // "file" is not a known template, so it is dropped without refusing the node, and the other
    // two keep their order.
    const auto node =
        SpecNode::decode(R"({"a":[{"t":["folders","file","filepaths"],"c":1,"ls":{"n":["x"]}}]})");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(
        node->args[0].templates,
        (std::vector<SpecArg::Template>{SpecArg::Template::folders, SpecArg::Template::filepaths}));
    EXPECT_TRUE(node->args[0].isCommand);
    ASSERT_NE(node->args[0].inlineSpec, nullptr);
}

TEST(SpecIndexTest, TheShippedPackOpensMappedAndCompletesGit) {
    // The build tree's data folder holds the pack the build made.
    const auto folders = OmbryCommon::installedDataFolders();
    // Asserted because front() on an empty list is undefined.
    ASSERT_FALSE(folders.empty());
    const auto index =
        SpecIndex::mapped(folders.front() / SpecIndex::packFolder / SpecIndex::packName);
    ASSERT_NE(index, nullptr);
    EXPECT_GE(index->specCount(), 5u);
    // rfind with position 0 can match only at the start, so this tells whether the repository name
    // begins with that text.
    EXPECT_EQ(index->index().source.repo.rfind("ombry", 0), 0u);
    for (const char* command : {"git", "ssh", "tar", "systemctl", "apt"})
        EXPECT_NE(index->node(command), nullptr) << command;
    const auto rows = index->completions("git che", 10);
    // Stops here when nothing is offered, since the next checks read the first row.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].name, "checkout");
    EXPECT_EQ(rows[0].suffix, "ckout");
    EXPECT_NE(SpecIndex::shared(), nullptr);  // found in the build tree's data folder
}

}  // namespace
}  // namespace OmbryLibrary
