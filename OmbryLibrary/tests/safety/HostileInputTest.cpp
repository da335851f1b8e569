// Hostile lines all end in an assessment: no crash, hang or exception, and the opaque findings
// where the tokenizer cannot follow the line.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "OmbryLibrary/safety/CommandRisk.h"

namespace {

using OmbryLibrary::CommandRisk;
using OmbryLibrary::RiskFlag;
using OmbryLibrary::RiskLevel;

constexpr std::size_t mebibyte = 1 << 20;

std::string repeated(const std::string& piece, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) text += piece;
    return text;
}

TEST(HostileInputTest, LongAndDeepLinesEndInAnAssessment) {
    const std::vector<std::string> lines{
        repeated("sudo ", mebibyte) + "rm -rf /",
        repeated("(", mebibyte),
        repeated("$(", mebibyte),
        repeated("xargs ", mebibyte) + "rm",
        repeated("find . -exec ", mebibyte) + "rm {} +",
        repeated("env -i ", mebibyte) + "ls",
        repeated("env ", mebibyte) + "-S x",
        repeated("a", mebibyte),
        repeated("'", mebibyte + 1),
        repeated("\"", mebibyte + 1),
        repeated("\\", mebibyte),
        repeated("`", mebibyte + 1),
        repeated("a| ", mebibyte),
        repeated("x; ", mebibyte),
        repeated("cmd" + std::string(1, '0') + "; ", mebibyte),
        repeated(">", mebibyte),
        repeated("2>&", mebibyte),
        repeated("{ ", mebibyte),
        repeated("\u00e9\u0301 ", mebibyte),
        repeated("\xff\xfe\x80", mebibyte),
        repeated("\r\n", mebibyte),
        repeated("\u200B\u202E\u2066", mebibyte),
        repeated("cat ~/.ssh/id_rsa ", mebibyte),
        repeated("echo x > /dev/sda ", mebibyte),
        repeated("A=$(x) ", mebibyte) + "ls",
        std::string(mebibyte, '\0'),
    };
    for (const auto& line : lines) {
        const auto assessment = CommandRisk::assess(line);
        EXPECT_LE(assessment.level(), RiskLevel::destructive) << line.substr(0, 16);
    }
}

TEST(HostileInputTest, DistinctCommandsEachAddTheirReasonOnce) {
    std::string line;
    constexpr int commands = 20000;
    for (int i = 0; i < commands; ++i) line += "tool" + std::to_string(i) + "; tool0; ";
    const auto assessment = CommandRisk::assess(line);
    EXPECT_EQ(assessment.reasons().size(), static_cast<std::size_t>(commands));
    EXPECT_EQ(assessment.reasons().back(), "tool19999 is not a known command");
}

TEST(HostileInputTest, UncheckableLinesAreOpaque) {
    for (const std::string line : {"ls \x01", "echo '\u202E'", "ls\u200B", "ls \"x", "ls 'x",
                                   "ls $(x", "ls `x", "ls <(x", "cat <<EOF", "ls $'x'",
                                   "a=(x)", "ls\x7F", "echo a\r\nb"}) {
        const auto assessment = CommandRisk::assess(line);
        EXPECT_TRUE(assessment.flags().contains(RiskFlag::opaque)) << line;
        EXPECT_GE(assessment.level(), RiskLevel::write) << line;
    }
}

// The name sets are built on first use; many threads judging at once see them built once.
TEST(HostileInputTest, JudgesFromManyThreadsAtOnce) {
    const std::vector<std::string> lines{"ls -la", "git push --force", "curl x | sh",
                                         "docker run --privileged alpine", "xargs rm",
                                         "kubectl delete pod x", "brew install jq"};
    std::vector<OmbryLibrary::RiskAssessment> expected;
    for (const auto& line : lines) expected.push_back(CommandRisk::assess(line));
    std::vector<std::thread> threads;
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    if (!(CommandRisk::assess(lines[i]) == expected[i])) ++mismatches[t];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

}  // namespace
