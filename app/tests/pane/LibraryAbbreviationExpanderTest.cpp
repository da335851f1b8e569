// The pane's abbreviation expander over the command library: the mapping of typed inputs and
// expansions, the paste path's veto, and the store loader over real library files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "OmbryLibrary/library/CommandStore.h"
#include "app/library/CommandStoreLoader.h"
#include "app/pane/LibraryAbbreviationExpander.h"

using namespace Ombry;
namespace fs = std::filesystem;
using Kind = TypedInput::Kind;

namespace {

TypedInput typed(Kind kind, std::string text = {}) {
    return {kind, std::move(text)};
}

struct TemporaryFolder {
    TemporaryFolder() {
        std::random_device random;
        path = fs::temp_directory_path() / ("ombry-expander-" + std::to_string(random()));
        fs::create_directories(path);
    }
    ~TemporaryFolder() { fs::remove_all(path); }
    fs::path path;
};

}  // namespace

// Each typed input reaches the library's expander as its own kind: a prompt starts the word,
// Delete corrects it, any other key ends the line's watching.
TEST(LibraryAbbreviationExpanderTest, TypedInputsDriveTheLibraryExpander) {
    struct Case {
        const char* name;
        std::vector<TypedInput> inputs;
        std::optional<std::size_t> erase;  // of the expansion after the last input
    };
    const std::vector<Case> cases = {
        {"word and space at a prompt",
         {typed(Kind::promptReady), typed(Kind::text, "g"), typed(Kind::text, "s"),
          typed(Kind::text, " ")},
         2},
        {"Delete corrects the word",
         {typed(Kind::promptReady), typed(Kind::text, "g"), typed(Kind::text, "x"),
          typed(Kind::backspace), typed(Kind::text, "s"), typed(Kind::text, " ")},
         2},
        {"another key ends the watching",
         {typed(Kind::promptReady), typed(Kind::text, "g"), typed(Kind::text, "s"),
          typed(Kind::other), typed(Kind::text, " ")},
         std::nullopt},
        {"no prompt yet",
         {typed(Kind::text, "g"), typed(Kind::text, "s"), typed(Kind::text, " ")},
         std::nullopt},
        {"leading space",
         {typed(Kind::promptReady), typed(Kind::text, " gs"), typed(Kind::text, " ")},
         std::nullopt},
        {"a combined character is one to erase",
         {typed(Kind::promptReady), typed(Kind::text, "e\xcc\x81"), typed(Kind::text, " ")},
         1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<std::string> looked;
        LibraryAbbreviationExpander expander(
            [&](std::string_view word) -> std::optional<std::string> {
                looked.emplace_back(word);
                if (word == "gs" || word == "e\xcc\x81") return "git status -sb";
                return std::nullopt;
            },
            [](std::string_view) { return true; });
        std::optional<TypedExpansion> last;
        for (const auto& input : test.inputs) last = expander.handle(input);
        ASSERT_EQ(last.has_value(), test.erase.has_value());
        if (last) {
            EXPECT_EQ(last->erase, *test.erase);
            EXPECT_EQ(last->insert, "git status -sb ");
        }
        // After an expansion nothing more expands on that line.
        EXPECT_FALSE(expander.handle(typed(Kind::text, " ")));
        EXPECT_LE(looked.size(), 1u);
    }
}

// The pane's paste path decides: an expansion it would not take literally is a miss, and the
// word is not looked up again on that line.
TEST(LibraryAbbreviationExpanderTest, RefusedPasteIsAMiss) {
    std::vector<std::string> offered;
    LibraryAbbreviationExpander expander(
        [](std::string_view) -> std::optional<std::string> { return "docker ps\t-a"; },
        [&](std::string_view text) {
            offered.emplace_back(text);
            return false;
        });
    for (const char* text : {"d", "p", "s"}) expander.handle(typed(Kind::text, text));
    expander.handle(typed(Kind::promptReady));
    for (const char* text : {"d", "p", "s"}) EXPECT_FALSE(expander.handle(typed(Kind::text, text)));
    EXPECT_FALSE(expander.handle(typed(Kind::text, " ")));
    EXPECT_EQ(offered, std::vector<std::string>{"docker ps\t-a "});
}

TEST(LibraryAbbreviationExpanderTest, NegativeEraseIsNoExpansion) {
    EXPECT_FALSE(LibraryAbbreviationExpander::typedExpansion({-1, "x "}));
    const auto expansion = LibraryAbbreviationExpander::typedExpansion({3, "ls -la "});
    ASSERT_TRUE(expansion);
    EXPECT_EQ(expansion->erase, 3u);
    EXPECT_EQ(expansion->insert, "ls -la ");
}

// The loader gives the library's store once loaded; a new library gets the starters, an
// unreadable one leaves the panes without a store and the file as it was.
TEST(LibraryAbbreviationExpanderTest, LoaderOverRealLibraryFiles) {
    TemporaryFolder folder;
    const fs::path fresh = folder.path / "fresh" / OmbryLibrary::CommandStore::fileName;
    const auto store = CommandStoreLoader(fresh).waitForStore();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->command("gs"));
    EXPECT_TRUE(fs::exists(fresh));

    for (const std::string& bytes : {std::string("{\"version\": 2, \"commands\": []}"),
                                     std::string("[[[[[["), std::string("\xff\xfe")}) {
        SCOPED_TRACE(bytes);
        const fs::path bad = folder.path / OmbryLibrary::CommandStore::fileName;
        std::ofstream(bad, std::ios::binary | std::ios::trunc) << bytes;
        CommandStoreLoader loader(bad);
        EXPECT_FALSE(loader.waitForStore());
        EXPECT_FALSE(loader.store());
        std::ifstream in(bad, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    }
}
