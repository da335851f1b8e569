// Command lines split into simple commands and their names, as tables, and one name changed in
// place only where the new line reads back as exactly that change.
#include <gtest/gtest.h>

#include "OmbryLibrary/ai/CommandWords.h"

namespace OmbryLibrary {
namespace {

using Names = std::vector<std::vector<std::string>>;

std::optional<Names> wordsOf(std::string_view line) {
    const auto split = CommandWords::split(line);
    if (!split) return std::nullopt;
    Names names;
    for (const auto& command : split->commands()) {
        names.emplace_back();
        for (const auto& word : command.words) names.back().push_back(word.text);
    }
    return names;
}

TEST(CommandWordsTest, SplitsAtTheShellsBoundaries) {
    const struct {
        const char* line;
        std::optional<Names> commands;
    } cases[] = {
        {"clear; gti status", Names{{"clear"}, {"gti", "status"}}},
        {"a&&b||c", Names{{"a"}, {"b"}, {"c"}}},
        {"cat x | grep -v 'a | b' |& wc", Names{{"cat", "x"}, {"grep", "-v", "a | b"}, {"wc"}}},
        {"sleep 1 & jobs", Names{{"sleep", "1"}, {"jobs"}}},
        {"echo \"a;b\" c\\;d", Names{{"echo", "a;b", "c;d"}}},
        {"LANG=C A='x y' sort -u", Names{{"sort", "-u"}}},
        {"A=1; B=2", Names{}},
        {"> out 2>&1 make all", Names{{"make", "all"}}},
        {"make 2> errors all", Names{{"make", "all"}}},
        {"! time grep x", Names{{"grep", "x"}}},
        {"if test -f x; then cat x; else ls; fi", Names{{"test", "-f", "x"}, {"cat", "x"}, {"ls"}}},
        {"while true; do date; done > log", Names{{"true"}, {"date"}}},
        {"(cd src && make) ; { ls; }", Names{{"cd", "src"}, {"make"}, {"ls"}}},
        {"gti *.c", Names{{"gti", "*.c"}}},
        {"", Names{}},
        {"echo $(id)", std::nullopt},
        {"cat <<EOF", std::nullopt},
        {"echo 'open", std::nullopt},
        {"$tool x", std::nullopt},
        {"~/bin/tool x", std::nullopt},
        {"for f in *; do ls; done", std::nullopt},
        {"case x in a) ls;; esac", std::nullopt},
        {"[[ -f x ]] && ls", std::nullopt},
        {"echo \x1b[2J", std::nullopt},
        {"gti \xff", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(wordsOf(c.line), c.commands) << c.line;
}

TEST(CommandWordsTest, ChangesOneNameInPlace) {
    const struct {
        const char* line;
        std::size_t index;
        const char* word;
        std::optional<std::string> changed;
    } cases[] = {
        {"clear; gti status", 1, "git", "clear; git status"},
        {"gti  -C  dir   log", 0, "git", "git  -C  dir   log"},
        {"echo gti && gti x", 1, "git", "echo gti && git x"},
        {"echo 'gti' && gti x", 1, "git", "echo 'gti' && git x"},
        {"X=gti gti x", 0, "git", "X=gti git x"},
        {"\"gti\" x", 0, "git", "\"git\" x"},
        {"gti x", 0, "'my tool'", "'my tool' x"},
        // Inside double quotes a quoted word would read back as something else.
        {"\"gti\" x", 0, "'my tool'", std::nullopt},
        // An escaped name is not found as typed.
        {"g\\ti x", 0, "git", std::nullopt},
        {"gti x", 1, "git", std::nullopt},
        {"gti x", 0, "two words", std::nullopt},
        {"gti x", 0, "a;b", std::nullopt},
        // Only the name's own word is looked in, however often its text comes before.
        {"echo gti gti gti gti gti gti; gti x", 1, "git", "echo gti gti gti gti gti gti; git x"},
        {"g\"gti\"i; gti x", 1, "git", "g\"gti\"i; git x"},
        {"\\g\\t\\i; gti x", 0, "git", std::nullopt},
        {"\\g\\t\\i; gti x", 1, "git", "\\g\\t\\i; git x"},
    };
    for (const auto& c : cases) {
        const auto split = CommandWords::split(c.line);
        ASSERT_TRUE(split) << c.line;
        EXPECT_EQ(split->withName(c.index, c.word), c.changed) << c.line << " / " << c.word;
    }
}

}  // namespace
}  // namespace OmbryLibrary
