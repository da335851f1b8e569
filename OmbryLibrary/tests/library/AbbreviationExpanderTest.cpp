/*
 * Feeds the abbreviation expander one input at a time and checks what it answers, which words it
 * looks up and what its buffer holds afterwards. A small table in memory stands in for the command
 * store, and a flag stands in for the state of bracketed paste. The expander carries its state
 * from one input to the next, so the cases run on an expander of their own. A prompt has to come
 * first: text that arrives before one is not watched.
 */
#include <gtest/gtest.h>

#include "OmbryLibrary/library/AbbreviationExpander.h"

namespace OmbryLibrary {
namespace {

using Input = AbbreviationExpander::Input;
using Expansion = AbbreviationExpander::Expansion;

// A pane's paste path: TAB only under bracketed paste.
AbbreviationExpander::PastePath pastePath(bool bracketed) {
    return [bracketed](std::string_view text) {
        return bracketed || text.find('\t') == std::string_view::npos;
    };
}

// Table of abbreviations that also logs the words it is asked for. The entries cover plain text, a
// TAB, a line break, an escape character and a key written with a combining accent.
struct Recorder {
    std::map<std::string, std::string> abbreviations = {
        {"gs", "git status -sb"},
        {"dps", "docker ps --format 'table {{.Names}}\t{{.Status}}'"},
        {"nl", "echo one\necho two"},
        {"esc", "echo \x1b[31m"},
        {"e\u0301", "echo accent"}};
    // Holds misses as well as hits, in order, so a test can tell a word that was not found from
    // one that was never looked up.
    std::vector<std::string> lookedUp;
    // The returned function captures this, so the recorder must outlive it.
    AbbreviationExpander::Lookup lookup() {
        return [this](std::string_view word) -> std::optional<std::string> {
            lookedUp.emplace_back(word);
            const auto found = abbreviations.find(std::string(word));
            if (found == abbreviations.end()) return std::nullopt;
            return found->second;
        };
    }
};

// Feeds the inputs and returns the expansions in order.
std::vector<std::optional<Expansion>> feed(AbbreviationExpander& expander, Recorder& recorder,
                                           const std::vector<Input>& inputs,
                                           bool bracketed = true) {
    // One result is kept for each input, so results[i] answers inputs[i] and back() answers the
    // last one.
    std::vector<std::optional<Expansion>> results;
    for (const auto& input : inputs)
        results.push_back(expander.handle(input, recorder.lookup(), pastePath(bracketed)));
    return results;
}

// Splits by byte, so it suits ASCII only. The accented cases pass their text through Input::text
// in whole characters or code points instead.
std::vector<Input> typed(std::string_view text) {
    std::vector<Input> inputs;
    for (const char c : text) inputs.push_back(Input::text(std::string(1, c)));
    return inputs;
}

TEST(AbbreviationExpander, ExpandsTheFirstWordWhenItsSpaceIsTyped) {
    AbbreviationExpander expander;
    Recorder recorder;
    // The buffer goes g, gx, g, gs, and the space then triggers the lookup. The erase count is 2,
    // for "gs" alone: the typed space is not counted, and the insert brings its own at the end.
    std::vector<Input> inputs = {Input::promptReady()};
    for (auto& input : typed("gx")) inputs.push_back(input);
    inputs.push_back(Input::backspace());
    for (auto& input : typed("s ")) inputs.push_back(input);
    const auto results = feed(expander, recorder, inputs);
    EXPECT_EQ(results.back(), (Expansion{2, "git status -sb "}));
    for (std::size_t i = 0; i + 1 < results.size(); ++i) EXPECT_FALSE(results[i]);
    // An expansion ends the tracking until the next prompt, which is why the second space below
    // causes no further lookup.
    EXPECT_FALSE(expander.isTracking());
    // A space after the expanded command does not expand again.
    EXPECT_FALSE(expander.handle(Input::text(" "), recorder.lookup(), pastePath(true)));
    EXPECT_EQ(recorder.lookedUp, (std::vector<std::string>{"gs"}));
}

TEST(AbbreviationExpander, FollowsTheWatchingRules) {
    struct Case {
        const char* name;
        std::vector<Input> inputs;
        // Compared with the answer to the final input only; lookedUp and buffer show what happened
        // on the way.
        std::optional<Expansion> last;
        std::vector<std::string> lookedUp;
        std::string buffer;
    };
    const auto line = [](std::initializer_list<std::vector<Input>> parts) {
        std::vector<Input> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Only the first word of a line is looked up. A miss ("zz") or a leading space uses up that
    // chance, though the buffer goes on growing. A line feed or carriage return stops the watching
    // and leaves the buffer as it stood, while other() empties it. The erase count is in whole
    // characters: "e" plus U+0301 is two code points and three bytes but erases 1, and one
    // backspace removes both.
    const std::vector<Case> cases = {
        {"a miss, then a second word",
         line({{Input::promptReady()}, typed("zz gs ")}),
         std::nullopt,
         {"zz"},
         "zz gs "},
        {"a space on an empty buffer",
         line({{Input::promptReady()}, typed(" gs ")}),
         std::nullopt,
         {},
         " gs "},
        {"text before any prompt", typed("gs "), std::nullopt, {}, ""},
        {"text after other",
         line({{Input::promptReady(), Input::other()}, typed("gs ")}),
         std::nullopt,
         {},
         ""},
        {"a committed text of several characters",
         line({{Input::promptReady(), Input::text("gs")}, typed(" ")}),
         Expansion{2, "git status -sb "},
         {"gs"},
         "gs "},
        {"a space with other characters",
         {Input::promptReady(), Input::text("gs"), Input::text(" x")},
         std::nullopt,
         {},
         "gs x"},
        {"a line feed ends the watching",
         line({{Input::promptReady(), Input::text("a\nb")}, typed("gs ")}),
         std::nullopt,
         {},
         "a\nb"},
        {"a carriage return ends the watching",
         line({{Input::promptReady(), Input::text("\r")}, typed("gs ")}),
         std::nullopt,
         {},
         "\r"},
        {"backspace on an empty buffer",
         line({{Input::promptReady(), Input::backspace()}, typed("gs ")}),
         Expansion{2, "git status -sb "},
         {"gs"},
         "gs "},
        {"a new prompt starts over",
         line({{Input::promptReady()}, typed("zz "), {Input::promptReady()}, typed("gs ")}),
         Expansion{2, "git status -sb "},
         {"zz", "gs"},
         "gs "},
        {"combining characters count as one each",
         line({{Input::promptReady(), Input::text("e"), Input::text("\u0301")}, typed(" ")}),
         Expansion{1, "echo accent "},
         {"e\u0301"},
         "e\u0301 "},
        {"backspace removes a whole character",
         line(
             {{Input::promptReady(), Input::text("gs"), Input::text("e\u0301"), Input::backspace()},
              typed(" ")}),
         Expansion{2, "git status -sb "},
         {"gs"},
         "gs "},
    };
    // The name in each message tells which case failed, since the loop goes on after a failed
    // expectation.
    for (const auto& c : cases) {
        AbbreviationExpander expander;
        Recorder recorder;
        const auto results = feed(expander, recorder, c.inputs);
        EXPECT_EQ(results.back(), c.last) << c.name;
        EXPECT_EQ(recorder.lookedUp, c.lookedUp) << c.name;
        EXPECT_EQ(expander.buffer(), c.buffer) << c.name;
    }
}

TEST(AbbreviationExpander, OffersOnlyTextThePastePathTakesLiterally) {
    struct Case {
        const char* word;
        bool bracketed;
        // Empty when the stored text must not be offered, although the word itself is in the
        // table.
        std::optional<Expansion> expansion;
    };
    const Case cases[] = {
        {"dps", true, Expansion{3, "docker ps --format 'table {{.Names}}\t{{.Status}}' "}},
        // A typed TAB would start completion: without bracketed paste it is a miss.
        {"dps", false, std::nullopt},
        // A line break would run the line, even inside a bracketed paste.
        {"nl", true, std::nullopt},
        {"esc", true, std::nullopt},
    };
    for (const auto& c : cases) {
        AbbreviationExpander expander;
        Recorder recorder;
        std::vector<Input> inputs = {Input::promptReady()};
        for (auto& input : typed(std::string(c.word) + " ")) inputs.push_back(input);
        const auto results = feed(expander, recorder, inputs, c.bracketed);
        EXPECT_EQ(results.back(), c.expansion) << c.word;
        // On a miss the space is typed as usual and the line is no longer looked up.
        if (!c.expansion) {
            EXPECT_EQ(expander.buffer(), std::string(c.word) + " ");
            // Unlike an expansion, a miss leaves the tracking on.
            EXPECT_TRUE(expander.isTracking());
        }
    }
    // TAB passes this check, so whether it can be inserted is left to the paste path.
    EXPECT_TRUE(AbbreviationExpander::isSingleLine("a\tb"));
    // Besides LF and CR, this refuses DEL, vertical tab, the C1 controls U+0085 and U+009B, and
    // the Unicode line and paragraph separators.
    for (const char* text :
         {"a\nb", "a\rb", "a\x7f", "a\u0085", "a\u2028", "a\u2029", "a\x0b", "a\u009b"})
        EXPECT_FALSE(AbbreviationExpander::isSingleLine(text)) << text;
}

}  // namespace
}  // namespace OmbryLibrary
