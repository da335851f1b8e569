/*
 * Checks the base64 decoder against known text, malformed text and its two ways of treating
 * whitespace. All decoding goes through one helper, which sizes the buffer with the maximum-length
 * function and turns a refusal into nullopt. Each call therefore also tests that the maximum is
 * large enough and that the decoder stays within it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Base64.h"

namespace zaririrovi::testing {
namespace {

std::optional<std::string> decode(std::string_view text,
                                  Base64Whitespace whitespace = Base64Whitespace::skip) {
    // One byte more than the maximum, filled with 0xEE, acts as a guard behind the output.
    std::vector<uint8_t> out(simd_base64_max_length(text.data(), text.size()) + 1, 0xEE);
    ptrdiff_t n = simd_base64_decode(text.data(), text.size(), out.data(), whitespace);
    // A negative count means the text was refused; 0 is a valid result for empty text.
    if (n < 0) return std::nullopt;
    EXPECT_LE(static_cast<size_t>(n), simd_base64_max_length(text.data(), text.size()));
    EXPECT_EQ(out[out.size() - 1], 0xEE);  // nothing written past the maximum
    return std::string(out.begin(), out.begin() + n);
}

TEST(Base64, DecodesValidText) {
    struct Case {
        std::string_view text;
        std::string_view bytes;
    } cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        {"Zm9vYg", "foob"},      // padding is optional
        {"Zm9vYmE", "fooba"},
        {"Zm9v\r\nYmFy", "foobar"},  // whitespace is skipped
        {" Zm 9v\tYg = = ", "foob"},
        {"+/+/", "\xfb\xff\xbf"},
        {"Zh==", "f"},  // leftover bits are dropped
    };
    // In "Zh==" the two characters carry 12 bits: the first 8 are 'f' and the last 4 are dropped,
    // though not zero.
    for (const Case& c : cases) EXPECT_EQ(decode(c.text), std::string(c.bytes)) << c.text;
}

TEST(Base64, RefusesInvalidText) {
    // A single character left over holds 6 bits, too few for a byte, so "Z" and "Zm9vY" fail.
    // Padding may be left out, but if present it must be complete and come last.
    for (std::string_view text : {"Z", "Zm9vY", "Zg=", "Zm9=v", "Z===", "====", "=", "==",
                                  "Zm9v=", "Zm-v", "Zm_v", "Zm9v\x80", "Zg==Zg=="}) {
        EXPECT_EQ(decode(text), std::nullopt) << text;
    }
}

TEST(Base64, StrictFormRefusesOnlyWhitespaceBeyondTheForgivingOne) {
    // Without whitespace both forms agree.
    for (std::string_view text : {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg", "Zh==", "+/+/", "Z",
                                  "Zg=", "Z===", "Zm9v=", "Zm-v", "Zg==Zg=="}) {
        EXPECT_EQ(decode(text, Base64Whitespace::refuse), decode(text)) << text;
    }
    for (std::string_view text : {"Zm9v\r\nYmFy", " Zg==", "Zg== ", "Zg= =", "Zm\t9v", "Zm9v\f"}) {
        // The forgiving form accepts the same text, so the refusal below is due to the whitespace
        // alone.
        EXPECT_NE(decode(text), std::nullopt) << text;
        EXPECT_EQ(decode(text, Base64Whitespace::refuse), std::nullopt) << text;
    }
}

TEST(Base64, MaximumLength) {
    EXPECT_EQ(simd_base64_max_length("", 0), 0u);
    EXPECT_EQ(simd_base64_max_length("=", 1), 0u);
    EXPECT_EQ(simd_base64_max_length("Zg==", 4), 1u);
    EXPECT_EQ(simd_base64_max_length("Zm8=", 4), 2u);
    EXPECT_EQ(simd_base64_max_length("Zm9vYmFy", 8), 6u);
    // Seven characters hold 42 bits, which make 5 whole bytes.
    EXPECT_EQ(simd_base64_max_length("Zm9vYmE", 7), 5u);
}

}  // namespace
}  // namespace zaririrovi::testing
