/*
 * Checks the two halves of a buffer edit: the validation done when a ShellBufferEdit is built, and
 * the lines that ShellEditWire exchanges about it. An edit pairs the snapshot it expects to find
 * with the new text and an optional cursor, and bad input is reported by an exception with a case.
 * The wire tests pin the exact request line, the meaning of each reply letter and the form of
 * request identifiers.
 */
#include <gtest/gtest.h>

#include "TermShell/edit/ShellBufferEdit.h"
#include "TermShell/edit/ShellEditWire.h"

namespace TermShell {
namespace {

using Case = ShellBufferEdit::Invalid::Case;

// The text is nothing but the continuation, and the cursor stands at its end, so the snapshot
// agrees with itself for any count from 0 up.
ShellBufferSnapshot snapshot(std::int64_t continuation = 0) {
    return {"0123456789abcdef0123456789abcdef",
            std::string(continuation, 'a'),
            continuation,
            continuation,
            7,
            3,
            0};
}

// Builds an edit just for its checks and returns the case it throws, or nothing when it is
// accepted. Any other exception escapes and fails the test.
std::optional<Case> failure(const std::string& buffer, std::optional<std::int64_t> cursor,
                            std::int64_t continuation = 0) {
    try {
        ShellBufferEdit(snapshot(continuation), buffer, cursor);
        return std::nullopt;
    } catch (const ShellBufferEdit::Invalid& invalid) {
        return invalid.failureCase();
    }
}

TEST(ShellBufferEditTest, ConstructionChecksTextThenCursor) {
    const std::string accented = "\xc3\xa9";
    // A buffer of exactly the maximum passes alone but fails with a continuation of 1, so the
    // continuation counts towards the limit.
    const std::string full(ShellBufferSnapshot::maximumUTF8Count, 'x');
    const struct {
        std::string buffer;
        std::optional<std::int64_t> cursor;
        std::int64_t continuation;
        std::optional<Case> expected;
    } cases[] = {
        {"", std::nullopt, 0, std::nullopt},
        {full, std::nullopt, 0, std::nullopt},
        {full, std::nullopt, 1, Case::text},
        {full, -1, 1, Case::text},  // text checks come first
        {"a\x1b", std::nullopt, 0, Case::text},
        {std::string("a\0b", 3), std::nullopt, 0, Case::text},
        {"a\xc2\x85", std::nullopt, 0, Case::text},
        {"a\x7f", std::nullopt, 0, Case::text},
        {"a\xff", std::nullopt, 0, Case::text},  // not UTF-8
        {"a\tb\nc", std::nullopt, 0, std::nullopt},
        {accented, 0, 0, std::nullopt},
        {accented, 1, 0, Case::cursor},
        {accented, 2, 0, std::nullopt},
        {accented, 3, 0, Case::cursor},
        {accented, -1, 0, Case::cursor},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure(c.buffer, c.cursor, c.continuation), c.expected)
            << testing::PrintToString(c.buffer.substr(0, 8)) << " cursor "
            << c.cursor.value_or(-99);
    }
    // Without a cursor the edit puts it at the end, counted in bytes: 2 for one accented letter.
    EXPECT_EQ(ShellBufferEdit(snapshot(), "").cursorUTF8Offset(), 0);
    EXPECT_EQ(ShellBufferEdit(snapshot(), accented).cursorUTF8Offset(), 2);
}

TEST(ShellEditWireTest, RequestLinesCarryTwelveFieldsWithEscapedTexts) {
    // The text holds a semicolon and a newline, which would break up the fields and the line if
    // they were not escaped. The last three fields are the expected text, the new text and the new
    // text up to the cursor, here "l" for cursor 1. The time 1000 is followed by a deadline 750
    // later.
    ShellBufferSnapshot expected = snapshot(2);
    expected.text = "ab;\n\xc3\xa9";
    expected.cursorUTF8Offset = 4;
    const ShellBufferEdit edit(expected, "l\xc3\xa9", 1);
    EXPECT_EQ(
        ShellEditWire::request(edit, "00112233445566778899aabbccddeeff", 1000),
        "1;0123456789abcdef0123456789abcdef;00112233445566778899aabbccddeeff;7;3;1000;1750;2;4;"
        "x\\x61\\x62\\x3b\\x0a\\xc3\\xa9;x\\x6c\\xc3\\xa9;x\\x6c\n");
    const ShellBufferEdit empty(snapshot(), "", 0);
    // The leading x keeps an empty text from becoming an empty field.
    const std::string line = ShellEditWire::request(empty, "00112233445566778899aabbccddeeff", 5);
    EXPECT_TRUE(line.ends_with(";x;x;x\n")) << line;
}

TEST(ShellEditWireTest, RepliesMapToResults) {
    const std::string id = "0123456789abcdef0123456789abcdef";
    const std::string request = "00112233445566778899aabbccddeeff";
    const std::string prefix = "1;" + id + ";" + request + ";";
    using Refusal = ShellEditResult::Refusal;
    // A result needs the right version, both identifiers and a single upper-case letter; otherwise
    // there is no result, which differs from a refusal.
    const std::pair<std::string, std::optional<ShellEditResult>> cases[] = {
        {prefix + "A", ShellEditResult::applied()},
        {prefix + "S", ShellEditResult::refused(Refusal::stale)},
        {prefix + "U", ShellEditResult::refused(Refusal::unsupported)},
        {prefix + "D", ShellEditResult::refused(Refusal::expired)},
        {prefix + "X", ShellEditResult::refused(Refusal::invalid)},
        {prefix + "AA", std::nullopt},
        {prefix, std::nullopt},
        {prefix + "a", std::nullopt},
        {"1;" + id + ";ffffffffffffffffffffffffffffffff;A", std::nullopt},
        {"2;" + id + ";" + request + ";A", std::nullopt},
    };
    for (const auto& [line, result] : cases) {
        EXPECT_EQ(ShellEditWire::reply(line, id, request), result) << line;
    }
}

TEST(ShellEditWireTest, RequestIdentifiersAreFreshRandomUUIDs) {
    const std::string a = ShellEditWire::newRequestID();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    // In a UUID written without dashes, index 12 is the version digit, and 4 marks a random one.
    EXPECT_EQ(a[12], '4');
    EXPECT_NE(a, ShellEditWire::newRequestID());
}

}  // namespace
}  // namespace TermShell
