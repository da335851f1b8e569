#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "OmbryLibrary/ai/ModelInput.h"
#include "OmbryLibrary/ai/ModelText.h"
#include "OmbryLibrary/tests/support/CommandOutput.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "ai-core/base/UnicodeText.h"

using OmbryLibrary::ModelInput;
using OmbryLibrary::ModelText::characterCount;
using OmbryLibrary::Testing::commandOutput;
using RedactedLine = ModelInput::RedactedLine;

namespace {

const std::string token = "ghp_" + std::string(36, 'Z');
const std::string masked(ModelInput::maskToken);

std::string numberedLine(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "l%09d", i);
    return text;
}

std::string privateKey(const OmbryLibrary::Testing::TemporaryFolder& folder,
                       const std::string& name) {
    const auto file = (folder.path / name).string();
    commandOutput("openssl genpkey -algorithm ed25519 -out '" + file + "' 2>/dev/null");
    return OmbryLibrary::Testing::contentsOf(file);
}

TEST(ModelInputTest, EmptyOutputIsEmpty) {
    const auto input = ModelInput::filteredOutput("", std::nullopt, 2400);
    EXPECT_EQ(input, ModelInput());
    EXPECT_EQ(ModelInput::redactedLines(""), (std::vector<RedactedLine>{{"", 0, false}}));
}

TEST(ModelInputTest, MiddleCutKeepsWholeHeadAndTailLinesAroundTheMarker) {
    std::string output;
    for (int i = 0; i < 1000; ++i) output += (i ? "\n" : "") + numberedLine(i);
    const auto input = ModelInput::filteredOutput(output, std::nullopt, 2400);

    const std::string marker = "[\u2026 1000 lines, middle omitted \u2026]\n";
    EXPECT_EQ(ModelInput::middleMarker(1000), marker);
    EXPECT_EQ(characterCount(marker), 33u);
    std::string expected;
    for (int i = 0; i < 71; ++i) expected += numberedLine(i) + "\n";
    expected += marker;
    for (int i = 1000 - 143; i < 1000; ++i) expected += numberedLine(i) + "\n";
    EXPECT_EQ(input.text, expected);
    EXPECT_EQ(characterCount(input.text), 2387u);
    EXPECT_EQ(input.maskedCount, 0u);
    EXPECT_TRUE(input.truncated);
}

TEST(ModelInputTest, MaskedCountIncludesSecretsInLinesTheBudgetCut) {
    std::vector<std::string> lines(1000, "plain line");
    lines[500] = "export GITHUB_TOKEN=" + token;
    lines[501] = "[REDACTED] already";
    std::string output;
    for (const auto& line : lines) output += line + "\n";
    const auto middle = ModelInput::filteredOutput(output, std::nullopt, 2400);
    EXPECT_EQ(middle.maskedCount, 2u);
    EXPECT_EQ(middle.text.find("GITHUB_TOKEN"), std::string::npos);
    const ModelInput end(output, 100);
    EXPECT_EQ(end.maskedCount, 2u);
    EXPECT_EQ(end.text, output.substr(0, 100));
    EXPECT_TRUE(end.truncated);
}

TEST(ModelInputTest, BudgetIsRaisedToTheMinimum) {
    const std::string output(100, 'x');
    EXPECT_EQ(ModelInput(output, 10).text, std::string(64, 'x'));
    EXPECT_EQ(ModelInput(output, -5).text, std::string(64, 'x'));
    EXPECT_EQ(ModelInput(output, 64), ModelInput(output, 10));
    // A small budget cuts the middle around a marker of 31 characters: head 11, tail 22.
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += numberedLine(i) + "\n";
    EXPECT_EQ(ModelInput::filteredOutput(lines, std::nullopt, 10).text,
              numberedLine(0) + "\n" + ModelInput::middleMarker(41) + numberedLine(39) + "\n\n");
}

TEST(ModelInputTest, CutsCountCharactersNotBytes) {
    std::string output;
    for (int i = 0; i < 30; ++i) output += "e\u0301\U0001F600x\n";  // four characters a line
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += "e\u0301\U0001F600x\n";
    EXPECT_EQ(ModelInput(output, 80).text, twenty);
    EXPECT_EQ(ModelInput(output, 79).text, twenty.substr(0, twenty.size() - 1));
    EXPECT_EQ(ModelInput(output, 200).text, output);  // 121 characters, far more bytes
    EXPECT_FALSE(ModelInput(output, 200).truncated);
    // Lines handed in directly: a carriage return and the line feed after it are one character.
    const std::vector<RedactedLine> lines(40, RedactedLine{"ab\r", 0, false});
    EXPECT_EQ(ModelInput(lines, 64, false).text.size(), 64u + 21u);
}

TEST(ModelInputTest, PrivateKeysFromOpenSSLAreWithheldAsOneLine) {
    const OmbryLibrary::Testing::TemporaryFolder folder;
    const auto first = privateKey(folder, "one.pem");
    const auto second = privateKey(folder, "two.pem");
    ASSERT_NE(first.find("-----BEGIN PRIVATE KEY-----"), std::string::npos);

    const auto alone = ModelInput::filteredOutput(first, std::nullopt, 2400);
    EXPECT_EQ(alone.text,
              "[private key withheld]\n");  // the file's last line feed gives an empty line
    EXPECT_EQ(alone.maskedCount, 1u);
    EXPECT_FALSE(alone.truncated);

    const auto both = ModelInput::redactedLines("$ cat keys\n" + first + second + "done");
    EXPECT_EQ(both, (std::vector<RedactedLine>{{"$ cat keys", 0, false},
                                               {"[private key withheld]", 1, false},
                                               {"done", 0, false}}));

    const auto apart = ModelInput::filteredOutput(first + "between\n" + second, std::nullopt, 2400);
    EXPECT_EQ(apart.text, "[private key withheld]\nbetween\n[private key withheld]\n");
    EXPECT_EQ(apart.maskedCount, 2u);
}

TEST(ModelInputTest, KeyMarkerEdgeCases) {
    // An end marker without a begin marker is no key line: the redactor judges it (and masks it
    // with a rule of its own), the next line stays.
    EXPECT_EQ(ModelInput::redactedLines("-----END PRIVATE KEY-----\nnext"),
              (std::vector<RedactedLine>{{masked, 1, false}, {"next", 0, false}}));
    // A begin marker without an end withholds everything after it.
    EXPECT_EQ(ModelInput::filteredOutput(
                  "before\n-----BEGIN RSA PRIVATE KEY-----\nMIIE\nafter\nmore", std::nullopt, 2400)
                  .text,
              "before\n[private key withheld]");
    // Begin and end on one line close the block at once.
    EXPECT_EQ(
        ModelInput::filteredOutput("-----BEGIN PRIVATE KEY-----abc-----END PRIVATE KEY-----\nnext",
                                   std::nullopt, 2400)
            .text,
        "[private key withheld]\nnext");
}

TEST(ModelInputTest, EnvironmentOutputFromEnvIsMaskedOrWithheld) {
    const auto output = commandOutput("env -i HOME=/nowhere GITHUB_TOKEN=" + token + " LANG=C env");
    ASSERT_NE(output.find(token), std::string::npos);
    const auto plain = ModelInput::filteredOutput(output, std::nullopt, 2400);
    EXPECT_EQ(plain.text, "HOME=/nowhere\nGITHUB_TOKEN=" + masked + "\nLANG=C\n");
    EXPECT_EQ(plain.maskedCount, 1u);
    // The command that printed it reads secrets: nothing of the output goes.
    const auto withheld = ModelInput::filteredOutput(output, "env", 2400);
    EXPECT_EQ(withheld.text, ModelInput::withheldOutputText);
    EXPECT_EQ(withheld.maskedCount, 1u);
    EXPECT_FALSE(withheld.truncated);
}

TEST(ModelInputTest, CommandsThatReadSecretsGetTheWithheldLineOnly) {
    for (const char* command : {"cat ~/.ssh/id_ed25519", "env", "cat .env"}) {
        const auto input = ModelInput::filteredOutput("anything\nat all " + token, command, 2400);
        EXPECT_EQ(input.text, "[output withheld: the command reads secrets]") << command;
        EXPECT_EQ(input.maskedCount, 1u) << command;
        EXPECT_FALSE(input.truncated) << command;
    }
    EXPECT_EQ(
        ModelInput::withheldOutputLine(),
        (std::vector<RedactedLine>{{"[output withheld: the command reads secrets]", 1, false}}));
    EXPECT_EQ(ModelInput::filteredOutput("ok", "ls -l", 2400).text, "ok");
    EXPECT_EQ(ModelInput::filteredOutput("ok", std::nullopt, 2400).text, "ok");
}

TEST(ModelInputTest, CarriageReturnLineFeedFromARealTerminal) {
    // Through a pseudo-terminal every line feed arrives as CR LF.
    const auto output = commandOutput("script -q -c 'echo one; echo two' /dev/null </dev/null");
    ASSERT_EQ(output, "one\r\ntwo\r\n");
    EXPECT_EQ(ModelInput::filteredOutput(output, std::nullopt, 2400).text, "one\ntwo\n");
    // A lone carriage return is a control character and goes.
    EXPECT_EQ(ModelInput(std::string("50%\r100%"), 2400).text, "50%100%");
}

TEST(ModelInputTest, LineLimitsInCharactersAndUTF16Units) {
    const std::string family =
        "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 1 character, 8 units
    struct Row {
        std::string line;
        bool omitted;
    };
    std::string families512;
    for (int i = 0; i < 512; ++i) families512 += family;
    std::string faces2001;
    for (int i = 0; i < 2001; ++i) faces2001 += "\U0001F600";
    const Row rows[] = {
        {std::string(2000, 'a'), false},
        {std::string(2001, 'a'), true},
        {families512, false},       // 4096 units
        {families512 + "x", true},  // 4097 units, 513 characters
        {faces2001, true},          // 4002 units, 2001 characters
        {std::string(1 << 20, 'm'), true},
    };
    for (const auto& row : rows) {
        const auto lines = ModelInput::redactedLines(row.line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].omitted, row.omitted) << row.line.size();
        EXPECT_EQ(lines[0].text, row.omitted ? std::string("[long line omitted]") : row.line);
        const auto input = ModelInput::filteredOutput("short\n" + row.line, std::nullopt, 1 << 20);
        EXPECT_EQ(input.truncated, row.omitted);
    }
}

TEST(ModelInputTest, SecretsAreMaskedOncePerGroup) {
    struct Row {
        std::string line;
        std::string text;
        std::size_t masked;
    };
    const std::string aws = "AKIA" + std::string(16, 'Q');
    const Row rows[] = {
        {"first " + token + " then " + aws + " end", "first " + masked + " then " + masked + " end",
         2},
        {"GITHUB_TOKEN=" + token, "GITHUB_TOKEN=" + masked, 1},  // two rules, overlapping matches
        {"says [REDACTED] here", "says " + masked + " here", 1},
        {"nothing secret", "nothing secret", 0},
    };
    for (const auto& row : rows) {
        const auto lines = ModelInput::redactedLines(row.line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], (RedactedLine{row.text, row.masked, false})) << row.line;
    }
}

TEST(ModelInputTest, ControlAndDirectionCharactersGoTabsStay) {
    EXPECT_EQ(ModelInput::printableScalars("\x1b[31mred\x1b[0m\tnext\x7f\u0085\u0090"),
              "[31mred[0m\tnext");
    EXPECT_EQ(ModelInput::printableScalars("a\u202Eb\u202Ac\u2066d\u2069e\u200Ff"), "abcde\u200Ff");
    EXPECT_EQ(ModelInput::printableScalars(std::string("nul\0byte", 8)), "nulbyte");
    EXPECT_EQ(ModelInput::printableScalars("bad\xff\xfe utf8 \xc3"), "bad\uFFFD\uFFFD utf8 \uFFFD");
}

TEST(ModelInputTest, MegabyteOutputsStayWithinTheBudget) {
    const std::string feeds(1 << 20, '\n');
    const auto empty = ModelInput::filteredOutput(feeds, std::nullopt, 2400);
    const std::string marker = ModelInput::middleMarker((1 << 20) + 1);
    // 36 characters of marker: 788 empty lines before it, 1576 after.
    EXPECT_EQ(empty.text, std::string(788, '\n') + marker + std::string(1576, '\n'));

    std::string faces;
    for (int i = 0; i < (1 << 20); ++i) faces += "\U0001F600";
    const auto omitted = ModelInput::filteredOutput("before\n" + faces + "\nafter", std::nullopt, 2400);
    EXPECT_EQ(omitted.text, "before\n[long line omitted]\nafter");
    EXPECT_TRUE(omitted.truncated);
}

// Hostile output of every kind comes out valid, printable and within the budget.
TEST(ModelInputTest, HostileOutputStaysFilteredAndWithinBudget) {
    std::mt19937 random(112);
    const std::vector<std::string> pieces = {std::string("\0", 1),
                                             "\xff",
                                             "\xc3",
                                             "\xe2\x80",
                                             "\x1b]0;title\x07",
                                             "\u202E",
                                             "\u2067",
                                             "-----BEGIN OPENSSH PRIVATE KEY-----",
                                             "-----END OPENSSH PRIVATE KEY-----",
                                             "\r\n",
                                             "\n",
                                             "\r",
                                             " " + token + " ",
                                             "\U0001F600",
                                             "e\u0301",
                                             "[REDACTED]",
                                             "\u2028",
                                             "plain text ",
                                             "\t",
                                             std::string(3000, 'w')};
    for (int round = 0; round < 200; ++round) {
        std::string output;
        const int count = static_cast<int>(random() % 200);
        for (int i = 0; i < count; ++i) output += pieces[random() % pieces.size()];
        const std::int64_t budget = static_cast<std::int64_t>(random() % 3000);
        for (const auto& input : {ModelInput::filteredOutput(output, std::nullopt, budget),
                                  ModelInput(output, budget)}) {
            EXPECT_TRUE(VarekAICore::isValidUTF8(input.text));
            EXPECT_LE(characterCount(input.text),
                      static_cast<std::size_t>(std::max<std::int64_t>(budget, 64)));
            EXPECT_EQ(input.text.find(token), std::string::npos);
            for (const unsigned char byte : input.text)
                EXPECT_TRUE(byte >= 0x20 || byte == '\n' || byte == '\t') << round;
            EXPECT_EQ(input.text.find("\u202E"), std::string::npos);
            EXPECT_EQ(input.text.find("\u2067"), std::string::npos);
        }
    }
}

}  // namespace
