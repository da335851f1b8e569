#include "scanner/ScreenClearScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TermEngine::ScreenClearScanner;

namespace {

std::vector<std::size_t> scan(ScreenClearScanner& scanner, const std::string& bytes) {
    return scanner.scan(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

struct ScanCase {
    const char* name;
    std::string bytes;
    std::vector<std::size_t> offsets;
};

class ScreenClearScannerCases : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScreenClearScannerCases, FindsExactlyTheFullScreenClears) {
    ScreenClearScanner scanner;
    EXPECT_EQ(scan(scanner, GetParam().bytes), GetParam().offsets);
}

const ScanCase kCases[] = {
    {"erase_display", "\x1b[2J", {4}},
    {"after_home", "\x1b[H\x1b[2J", {7}},
    {"private_marker", "\x1b[?2J", {5}},
    {"leading_zero", "\x1b[02J", {5}},
    {"erase_below", "\x1b[J", {}},
    {"erase_below_zero", "\x1b[0J", {}},
    {"erase_above", "\x1b[1J", {}},
    {"erase_scrollback", "\x1b[3J", {}},
    {"with_second_parameter", "\x1b[2;1J", {}},
    {"full_reset", "ab\x1b" "c", {4}},
    {"charset", "\x1b(B", {}},
    {"save_cursor", "\x1b" "7", {}},
    {"cancelled", "\x1b[2\x18J", {}},
    {"control_inside", "\x1b[2\nJ", {5}},
    {"saturated_parameter", "\x1b[99999J", {}},
    {"restarted_by_escape", "\x1b[\x1b[2J", {6}},
    {"two_clears", "a\x1b[2Jb\x1b" "cc", {5, 8}},
    {"eight_bit_csi_ignored", "\x9b" "2J", {}},
    {"no_escape", "plain text\r\n", {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, ScreenClearScannerCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenClearScanner, StateCarriesAcrossBuffers) {
    ScreenClearScanner scanner;
    EXPECT_TRUE(scan(scanner, "text\x1b[").empty());
    EXPECT_EQ(scanner.state, ScreenClearScanner::State::csi);
    EXPECT_EQ(scan(scanner, "2J"), std::vector<std::size_t>{2});
    EXPECT_TRUE(scan(scanner, "\x1b").empty());
    EXPECT_EQ(scan(scanner, "c"), std::vector<std::size_t>{1});
}

TEST(ScreenClearScanner, EmptyOrAbsentBufferLeavesTheState) {
    ScreenClearScanner scanner;
    scan(scanner, "\x1b[2");
    const ScreenClearScanner before = scanner;
    EXPECT_TRUE(scanner.scan(nullptr, 10).empty());
    EXPECT_TRUE(scan(scanner, "").empty());
    EXPECT_EQ(scanner, before);
}

TEST(ScreenClearScanner, TextWithoutEscapeStaysInGround) {
    ScreenClearScanner scanner;
    EXPECT_TRUE(scan(scanner, std::string(4096, 'x')).empty());
    EXPECT_EQ(scanner, ScreenClearScanner{});
}

}  // namespace
