/*
 * Covers reading highlights.toml into a HighlightConfiguration, the exact sentence for each kind
 * of refusal, and rewriting the presets line without disturbing the rest of the file. Small
 * helpers build rule tables and turn a HighlightRulesError into its text, so the refusals fit in
 * one table. Rewriting is tested in two ways: by comparing the text, and by handing the file to
 * Python's tomllib, so that the result is not judged only by the parser it was written for. That
 * last test needs python3 on the machine.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "OmbryLibrary/config/HighlightConfiguration.h"
#include "OmbryLibrary/config/HighlightRulesError.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

using OmbryLibrary::HighlightConfiguration;
using OmbryLibrary::HighlightPreset;
using OmbryLibrary::HighlightPresets;
using OmbryLibrary::HighlightRulesError;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;

namespace {

// An empty result means the text was accepted, which fails a row that expects a message. Other
// exception types are not caught and end the test.
std::string errorOf(const std::string& text) {
    try {
        HighlightConfiguration::parse(text);
    } catch (const HighlightRulesError& error) {
        return error.what();
    }
    return "";
}

// The closing newline lets several rules be joined, or follow other lines, without running into
// each other.
std::string rule(const std::string& body) {
    return "[[rule]]\n" + body + "\n";
}

std::vector<std::string> ruleNames(const std::vector<OmbryLibrary::HighlightRule>& rules) {
    std::vector<std::string> names;
    for (const auto& each : rules) names.push_back(each.name);
    return names;
}

// What python's tomllib reads from a file, as JSON; empty when it refuses the file.
std::string tomllibReading(const std::filesystem::path& file) {
    // The file is opened in binary mode because tomllib.load requires it. The path stands between
    // single quotes in the shell command, so it must not contain one itself. Error output is
    // dropped, so a refused file, like a missing python3, simply yields no text.
    const std::string command =
        "python3 -c 'import json,sys,tomllib; print(json.dumps(tomllib.load(open(sys.argv[1], "
        "\"rb\"))))' '" +
        file.string() + "' 2>/dev/null";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    std::array<char, 4096> buffer;
    // Ends when fread returns 0, which covers both the end of the output and a read error.
    while (const auto got = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), got);
    ::pclose(pipe);
    return output;
}

}  // namespace

TEST(HighlightConfigurationTest, ErrorTextsInCheckingOrder) {
    // The limit of 64 counts the rules that presets bring along. Here 58 are written out, logs
    // adds three and network two, which makes 63, so the identifiers preset has to supply at least
    // two more.
    const std::string manyRules = [] {
        std::string text;
        for (int i = 0; i < 58; ++i)
            text += rule("pattern = 'x" + std::to_string(i) + "'\ncolor = \"#ffffff\"");
        return "presets = [\"logs\", \"network\", \"identifiers\"]\n" + text;
    }();
    // Some rows hold two faults to fix which one wins: broken syntax comes before a newer schema,
    // and the schema before an unknown preset. Names are trimmed in messages, a rule without a
    // name appears as "rule", and a blank name stays empty. The "no hash" colour has seven
    // characters, so checking the length alone would let it through. NaN needs its own row because
    // it is neither below 0.05 nor above 0.6. The first text is one byte over 64 * 1024.
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"too large", std::string(65537, '#'), "highlights.toml exceeds the 64 KB limit."},
        {"syntax beats version", "schema_version = 2\npresets = [",
         "highlights.toml: not valid TOML"},
        {"wrong type", "alternate_screen = \"yes\"", "highlights.toml: not valid TOML"},
        {"rule without pattern", rule("color = \"#ffffff\""), "highlights.toml: not valid TOML"},
        {"version", "schema_version = 2\npresets = [\"nope\"]",
         "highlights.toml requires a newer Ombry version."},
        {"unknown preset", "presets = [\"logs\", \"Logs\"]",
         "highlights.toml: unknown preset “Logs” (use logs, network, identifiers)"},
        {"no colour", rule("pattern = 'x'"),
         "highlights.toml: rule “rule” needs color = \"#rrggbb\""},
        {"three digits", rule("name = \" a \"\npattern = 'x'\ncolor = \"#fff\""),
         "highlights.toml: rule “a” needs color = \"#rrggbb\""},
        {"no hash", rule("pattern = 'x'\ncolor = \"fffffff\""),
         "highlights.toml: rule “rule” needs color = \"#rrggbb\""},
        {"beyond f", rule("pattern = 'x'\ncolor = \"#ffffgf\""),
         "highlights.toml: rule “rule” needs color = \"#rrggbb\""},
        {"blank name", rule("name = \"   \"\npattern = 'x'"),
         "highlights.toml: rule “” needs color = \"#rrggbb\""},
        {"opacity high", rule("pattern = 'x'\ncolor = \"#FFFFFF\"\nopacity = 0.61"),
         "highlights.toml: rule “rule” opacity must be between 0.05 and 0.6"},
        {"opacity low", rule("pattern = 'x'\ncolor = \"#ffffff\"\nopacity = 0.04"),
         "highlights.toml: rule “rule” opacity must be between 0.05 and 0.6"},
        {"opacity nan", rule("pattern = 'x'\ncolor = \"#ffffff\"\nopacity = nan"),
         "highlights.toml: rule “rule” opacity must be between 0.05 and 0.6"},
        {"too many rules", manyRules, "highlights.toml: more than 64 rules"},
        {"empty pattern", rule("pattern = ''\ncolor = \"#ffffff\""),
         "highlights.toml: rule “rule” has an empty or too long pattern"},
        {"long pattern", rule("pattern = '" + std::string(1025, 'x') + "'\ncolor = \"#ffffff\""),
         "highlights.toml: rule “rule” has an empty or too long pattern"},
        {"not a pattern", rule("pattern = '(x'\ncolor = \"#ffffff\""),
         "highlights.toml: rule “rule” is not a valid regular expression"},
        {"empty match", rule("pattern = 'x?'\ncolor = \"#ffffff\""),
         "highlights.toml: rule “rule” matches empty text"},
        {"caret", rule("pattern = '^'\ncolor = \"#ffffff\""),
         "highlights.toml: rule “rule” matches empty text"},
        {"nested", rule("pattern = '(a+)+b'\ncolor = \"#ffffff\""),
         "highlights.toml: rule “rule” repeats a repeated group (catastrophic backtracking); "
         "simplify it"},
        {"slow",
         rule("pattern = "
              "'(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|"
              "a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)!b'\ncolor = "
              "\"#ffffff\""),
         "highlights.toml: rule “rule” is too slow (catastrophic backtracking?)"},
    };
    // The pattern rows separate three dangers. One that can match nothing, such as x? or ^, is
    // refused for that. A repeated group inside a repetition is recognised by its form. The "slow"
    // pattern has no repetition at all, but each (?:a|a) doubles the ways to match the same
    // letters, so ten of them already give 1024, and it is refused for its cost.
    for (const auto& each : cases) EXPECT_EQ(errorOf(each.text), each.error) << each.name;
}

TEST(HighlightConfigurationTest, ReadsPresetsRulesAndDefaults) {
    EXPECT_EQ(HighlightConfiguration::parse(""), HighlightConfiguration{});
    // The second "network" is dropped and the first keeps its place, so the presets come out in
    // the order they were first written. Passing a repeat is not an error.
    const auto configuration = HighlightConfiguration::parse(
        "presets = [\"network\", \"logs\", \"network\"]\nalternate_screen = true\n" +
        rule("pattern = 'prod-[a-z]+'\ncolor = \"#FF8000\"") +
        rule("name = \"x\"\npattern = 'y'\ncolor = \"#ff8000\"\nopacity = 0.6"));
    EXPECT_EQ(configuration.presets,
              (std::vector{HighlightPreset::network, HighlightPreset::logs}));
    EXPECT_TRUE(configuration.applyInAlternateScreen);
    // Preset rules come first, in the order of the presets, and the file's own rules follow. The
    // rule without a name gets the name "rule".
    EXPECT_EQ(ruleNames(configuration.activeRules()),
              (std::vector<std::string>{"ipv4", "ipv6", "error", "warning", "info", "rule", "x"}));
    ASSERT_EQ(configuration.rules.size(), 2u);
    // The colour becomes four floats from 0 to 1: FF is 255 / 255 = 1, 80 is 128 / 255 and 00 is
    // 0. The fourth is the opacity, 0.3 when the rule gives none. Hex digits may be upper or lower
    // case.
    EXPECT_EQ(configuration.rules[0].color, (std::array{1.0f, 128.0f / 255.0f, 0.0f, 0.3f}));
    EXPECT_EQ(configuration.rules[0].color, (std::array{1.0f, 128.0f / 255.0f, 0.0f, 0.3f}));
    // The upper bound 0.6 is itself allowed, while 0.61 is refused in the error table.
    EXPECT_EQ(configuration.rules[1].color[3], 0.6f);
    EXPECT_EQ(configuration.rules[0].pattern, "prod-[a-z]+");
}

TEST(HighlightConfigurationTest, TemplateHasTwelveLinesAndParsesEmpty) {
    const std::string_view text = HighlightConfiguration::templateText;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);
    // The template must not switch anything on: its sample rule is commented out, and what remains
    // equals the defaults.
    EXPECT_EQ(HighlightConfiguration::parse(text), HighlightConfiguration{});
    // The comment behind the brackets matters to the rewriting test, which expects it to survive
    // an edit.
    EXPECT_NE(text.find("presets = []          # \"logs\""), std::string_view::npos);
    EXPECT_NE(text.find("# pattern = '\\bprod-[a-z0-9-]+\\b'\n"), std::string_view::npos);
}

TEST(HighlightConfigurationTest, RewritesThePresetsLineKeepingComments) {
    const std::string logs =
        "# mine\npresets = [\"logs\"]    # chosen\n" + rule("pattern = 'x'\ncolor = \"#ffffff\"");
    // The new list follows the order of the argument. The text around the line stays as it was,
    // except that the four spaces before the comment become two.
    EXPECT_EQ(HighlightConfiguration::replacingPresets(
                  {HighlightPreset::network, HighlightPreset::logs}, logs),
              "# mine\npresets = [\"network\", \"logs\"]  # chosen\n" +
                  rule("pattern = 'x'\ncolor = \"#ffffff\""));

    // From the template and back: the comment after the brackets survives with two spaces.
    const std::string on = HighlightConfiguration::replacingPresets(
        {HighlightPreset::logs}, std::string(HighlightConfiguration::templateText));
    EXPECT_NE(on.find("presets = [\"logs\"]  # \"logs\", \"network\", \"identifiers\"\n"),
              std::string::npos);
    // Feeds the result of the first edit back in, so an edited line must remain editable, and an
    // empty list is written as [] instead of the line being removed.
    const std::string off = HighlightConfiguration::replacingPresets({}, on);
    EXPECT_NE(off.find("presets = []  # \"logs\""), std::string::npos);

    // No presets line: before the first table, or appended.
    const std::string withRule =
        "schema_version = 1\n" + rule("pattern = 'x'\ncolor = \"#ffffff\"");
    // The line has to go in front of [[rule]], since TOML would count anything after that header
    // as part of the rule.
    EXPECT_EQ(HighlightConfiguration::replacingPresets({HighlightPreset::identifiers}, withRule),
              "schema_version = 1\npresets = [\"identifiers\"]\n" +
                  rule("pattern = 'x'\ncolor = \"#ffffff\""));
    // With no table in the text the line goes to the end, after a blank line and without a newline
    // of its own.
    EXPECT_EQ(HighlightConfiguration::replacingPresets({HighlightPreset::logs}, "a = 1\n"),
              "a = 1\n\npresets = [\"logs\"]");

    const std::string refused =
        "highlights.toml: presets is written in a form the menu cannot edit; edit the file "
        "directly";
    // Three forms the editor declines rather than guessing: an array spread over several lines,
    // two presets lines, and one that belongs to a rule table instead of the top level.
    for (const std::string& text : std::vector<std::string>{
             "presets = [\n  \"logs\",\n]\n",
             "presets = []\n[other]\npresets = []\n",
             "[[rule]]\npattern = 'x'\ncolor = \"#ffffff\"\npresets = []\n",
         }) {
        try {
            HighlightConfiguration::replacingPresets({HighlightPreset::logs}, text);
            ADD_FAILURE() << text;
        } catch (const HighlightRulesError& error) {
            EXPECT_EQ(std::string(error.what()), refused) << text;
        }
    }
    // Text that does not parse is refused even when the wanted list is empty. Only the type of the
    // error is fixed here, not its sentence.
    EXPECT_THROW(HighlightConfiguration::replacingPresets({}, "presets = ["), HighlightRulesError);
}

TEST(HighlightConfigurationTest, RewrittenFilesStayTOMLForAnIndependentReader) {
    TemporaryFolder folder;
    const auto file = folder.path / "highlights.toml";
    // Carried through the loop, so each edit works on the result of the one before: the template,
    // then logs, then logs and identifiers, then none.
    std::string text(HighlightConfiguration::templateText);
    for (const auto& wanted : std::vector<std::vector<HighlightPreset>>{
             {HighlightPreset::logs}, {HighlightPreset::logs, HighlightPreset::identifiers}, {}}) {
        text = HighlightConfiguration::replacingPresets(wanted, text);
        writeFile(file, text);
        const auto reading = tomllibReading(file);
        // Fatal, because parsing an empty reading as JSON would throw and hide the text that
        // tomllib refused.
        ASSERT_FALSE(reading.empty()) << text;
        const auto json = nlohmann::json::parse(reading);
        std::vector<std::string> presets;
        for (const auto preset : wanted) presets.emplace_back(HighlightPresets::rawValue(preset));
        // Read from the top level of the document, so a presets line that ended up inside a table
        // would not be found.
        EXPECT_EQ(json.at("presets").get<std::vector<std::string>>(), presets);
        // JSON carries no comments, so their survival is checked in the text itself.
        EXPECT_NE(text.find("# Ombry highlights: background tints"), std::string::npos);
        EXPECT_NE(text.find("# name = \"production hosts\""), std::string::npos);
    }
    // The untouched template is checked as well, because the loop hands over edited texts only.
    writeFile(file, std::string(HighlightConfiguration::templateText));
    EXPECT_FALSE(tomllibReading(file).empty());
}
