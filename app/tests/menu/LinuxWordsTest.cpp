// Texts a person or a model reads name Linux: no string literal of the program's sources (tests,
// test helpers and benchmark workloads aside) names macOS, its programs or its key glyphs, and
// neither do the labels made from the menu's key table nor the model prompts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "OmbryLibrary/ai/CommandAssistant.h"
#include "OmbryLibrary/ai/ExplainErrorPrompt.h"
#include "OmbryLibrary/ai/FixCommandModel.h"
#include "OmbryLibrary/ai/InlineCompletionPrompt.h"
#include "OmbryLibrary/ai/RunningSystem.h"
#include "app/menu/MainMenu.h"
#include "app/menu/MenuKeys.h"
#include "app/pane/FixLastCommandController.h"

namespace {

namespace fs = std::filesystem;

// The words and glyphs of the other system. "Meta+" is Qt's name for the Super key.
const std::regex& foreignWords() {
    static const std::regex words(
        R"(\bmacOS\b|\bMacs?\b|\bKeychain\b|\bFinder\b|\bApple\b|\bXcode\b|Notification Center|)"
        R"(\bDock\b|~/Library/|Meta\+|\\u2303|\\u2325|\\u2318|\\u21[eE]7)");
    return words;
}
// The same glyphs as real characters, searched as byte sequences; the regex above covers their
// escaped spelling.
const char* const foreignGlyphs[] = {"\u2303", "\u2325", "\u2318", "\u21E7"};

// Literals that name the other system on purpose: a file and a piece of the literal.
struct Allowed {
    // Compared for equality with the path relative to the source root, while the text need only
    // occur somewhere in the literal.
    const char* file;
    const char* text;
};
const Allowed allowed[] = {
    // A stored agent choice still resolves to that agent's socket; the choice is not offered.
    {"OmbryLibrary/ssh/SSHAgentSetting.h", "~/Library/Containers/Secretive"},
};

bool offends(const std::string& literal) {
    if (std::regex_search(literal, foreignWords())) return true;
    for (const char* glyph : foreignGlyphs)
        if (literal.find(glyph) != std::string::npos) return true;
    return false;
}

// The string literals of a C++ source, each with its line; comments, character literals and the
// paths of #include lines are not literals here.
struct Literal {
    int line;
    std::string text;
};
// Walks the source once, testing for comments before quotes so that a quote inside a comment opens
// nothing. Literal text is returned as written, with its escapes, and each adjacent literal is an
// entry of its own.
std::vector<Literal> stringLiterals(const std::string& source) {
    std::vector<Literal> found;
    int line = 1;
    std::size_t at = 0;
    const auto lineStart = [&](std::size_t index) {
        return index == 0 || source[index - 1] == '\n';
    };
    while (at < source.size()) {
        const char c = source[at];
        if (c == '\n') {
            ++line;
            ++at;
        } else if (c == '#' && lineStart(at) && source.compare(at, 8, "#include") == 0) {
            // Stops on the newline rather than after it, so the newline branch still counts the
            // line. The // branch does the same.
            at = source.find('\n', at);
            if (at == std::string::npos) break;
        } else if (source.compare(at, 2, "//") == 0) {
            at = source.find('\n', at);
            if (at == std::string::npos) break;
        } else if (source.compare(at, 2, "/*") == 0) {
            const auto end = source.find("*/", at + 2);
            const auto stop = end == std::string::npos ? source.size() : end + 2;
            // The jump passes over these newlines, so they are counted here to keep later line
            // numbers right.
            line += int(std::count(source.begin() + long(at), source.begin() + long(stop), '\n'));
            at = stop;
        } else if (c == 'R' && at + 1 < source.size() && source[at + 1] == '"') {
            const auto open = source.find('(', at + 2);
            if (open == std::string::npos) break;
            // A raw string ends at its own delimiter: for R"x(for macOS)x" this is )x" and a plain
            // quote inside the text does not end it.
            const std::string close = ")" + source.substr(at + 2, open - at - 2) + "\"";
            const auto end = source.find(close, open + 1);
            const auto stop = end == std::string::npos ? source.size() : end;
            // Recorded before the newlines inside are added, so the literal carries the line it
            // opens on.
            found.push_back({line, source.substr(open + 1, stop - open - 1)});
            line += int(std::count(source.begin() + long(at), source.begin() + long(stop), '\n'));
            at = stop + close.size();
        } else if (c == '"' || c == '\'') {
            std::string text;
            std::size_t index = at + 1;
            while (index < source.size() && source[index] != c && source[index] != '\n') {
                // A backslash is copied together with the character after it, so an escaped quote
                // does not end the literal: "say \"macOS\" here" stays one text.
                if (source[index] == '\\' && index + 1 < source.size()) text += source[index++];
                text += source[index++];
            }
            // Character literals take the same path so that '"' does not open a string, but they
            // are not recorded.
            if (c == '"') found.push_back({line, text});
            at = index + 1;
        } else {
            ++at;
        }
    }
    return found;
}

bool skippedFolder(const fs::path& folder) {
    const std::string name = folder.filename().string();
    // These names match exactly and at any depth, while "build" is a prefix, so a folder such as
    // build-debug is left out as well.
    return name == "tests" || name == "testing" || name == "bench" || name == ".git" ||
           name == "node_modules" || name.starts_with("build");
}

std::vector<std::string> offences(const fs::path& root) {
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->is_directory() && skippedFolder(it->path())) {
            // Has to come before the iterator advances, as the increment is what would enter the
            // folder.
            it.disable_recursion_pending();
            continue;
        }
        const auto extension = it->path().extension();
        if (!it->is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        const std::string relative = fs::relative(it->path(), root).string();
        std::ifstream file(it->path(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        for (const auto& literal : stringLiterals(text.str())) {
            if (!offends(literal.text)) continue;
            // An allowance needs both the file and the piece of text to match, so another foreign
            // literal in an allowed file is still reported.
            bool excused = false;
            for (const auto& allowance : allowed)
                excused |= relative == allowance.file &&
                           literal.text.find(allowance.text) != std::string::npos;
            if (!excused)
                found.push_back(relative + ":" + std::to_string(literal.line) + ": " +
                                literal.text);
        }
    }
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// Checks the scanner on small sources first, since an empty result over the real tree means
// something just when the scanner can find offences.
TEST(LinuxWordsTest, TheScannerFindsEveryKindOfForeignText) {
    struct Case {
        const char* source;
        std::size_t offending;
    };
    const Case cases[] = {
        {"auto a = \"saved on this Mac\";", 1},
        {"auto a = \"in Finder\"; auto b = \"the Keychain\";", 2},
        {"auto a = \"Hold \u2318 or \u21E7\";", 1},
        {"auto a = \"No layout on \\u2303\\u2325\\u2318\";", 1},
        {"auto a = \"Ctrl+Meta+D\";", 1},
        {"auto a = R\"x(for macOS)x\";", 1},
        {"auto a = \"say \\\"macOS\\\" here\";", 1},
        // Comments, includes, characters and other words are not texts.
        {"// this Mac\n/* macOS */ char c = '\"'; auto a = \"MAC address, Machine\";", 0},
        {"#include \"Finder.h\"\nauto a = \"Ctrl+Alt+Super+3\";", 0},
    };
    for (const auto& c : cases) {
        std::size_t count = 0;
        // Counts offending literals, not words: the case with three escaped glyphs in one string
        // adds 1, and the one with two strings adds 2.
        for (const auto& literal : stringLiterals(c.source)) count += offends(literal.text);
        EXPECT_EQ(count, c.offending) << c.source;
    }
    const auto lines = stringLiterals("a\n\"one\"\n/*\n*/ \"two\"");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].line, 4);
}

TEST(LinuxWordsTest, NoSourceTextNamesTheOtherSystem) {
    const auto found = offences(OMBRY_SOURCE_ROOT);
    EXPECT_TRUE(found.empty()) << joined(found);
}

TEST(LinuxWordsTest, EveryMenuShortcutLabelUsesTheLinuxKeyNames) {
    // Modifiers are optional but must come in the order Ctrl, Alt, Shift, Super, before a key
    // without a plus: "Ctrl+Alt+Super+3" matches and "Super+Ctrl+3" does not. The second
    // alternative admits the plus key itself, as in "Ctrl++".
    const std::regex linuxLabel(R"(^(fn )?(Ctrl\+)?(Alt\+)?(Shift\+)?(Super\+)?[^+]+$|^(.*\+)?\+$)");
    const auto bar = Ombry::MainMenu::make(false);
    int labelled = 0;
    for (const auto& item : Ombry::allItems(*bar)) {
        if (item->keyEquivalent.key.empty()) continue;
        const QString label =
            Ombry::shortcutLabel(item->keyEquivalent.key, item->keyEquivalent.modifiers);
        EXPECT_FALSE(offends(label.toStdString())) << label.toStdString();
        EXPECT_TRUE(std::regex_match(label.toStdString(), linuxLabel)) << label.toStdString();
        ++labelled;
    }
    // Keeps the loop from passing on an empty or nearly empty menu, where it would have checked
    // next to nothing.
    EXPECT_GT(labelled, 40);
    EXPECT_EQ(Ombry::MainMenu::shortcutLabelOf("openSavedLayout:", 3), "Ctrl+Alt+Super+3");
    EXPECT_EQ(Ombry::MainMenu::shortcutLabelOf("saveCurrentLayout:"), "Ctrl+Alt+Shift+Super+L");
    EXPECT_EQ(Ombry::MainMenu::shortcutLabelOf("showLayoutPopover:"), "");
}

TEST(LinuxWordsTest, ModelPromptsNameTheRunningSystemAndShell) {
    // The expected names are read from the machine the test runs on, so no system or shell is
    // fixed here.
    const auto running = OmbryLibrary::RunningSystem::current();
    const OmbryLibrary::CommandModelContext context{"src", std::nullopt, {}, std::nullopt, "ls"};
    const auto none = [](std::string_view) { return false; };
    // The last entry takes no system argument, yet it has to name the same system and shell as the
    // ones that are handed it.
    const std::string prompts[] = {
        OmbryLibrary::InlineCompletionPrompt::system(running),
        OmbryLibrary::InlineCompletionPrompt::prompt(context, none, running),
        OmbryLibrary::ExplainErrorPrompt::system(running),
        OmbryLibrary::FixCommandModel::instructions(running),
        OmbryLibrary::CommandAssistant::instructions("tar", running),
        Ombry::FixLastCommandController::localInstructions(),
    };
    for (const auto& prompt : prompts) {
        EXPECT_FALSE(offends(prompt)) << prompt;
        EXPECT_NE(prompt.find(running.system), std::string::npos) << prompt;
        EXPECT_NE(prompt.find(running.shell), std::string::npos) << prompt;
    }
}

}  // namespace
