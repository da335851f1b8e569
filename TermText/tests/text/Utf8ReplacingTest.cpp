/*
 * Feeds valid and broken byte sequences to the decoder and compares the whole output, so the
 * number of replacement characters is checked too.
 */
#include "TermText/text/Utf8Replacing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string decode(const std::string& bytes) {
    return TermEngine::decodeUtf8Replacing(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

const std::string kFFFD = "\xEF\xBF\xBD";

TEST(Utf8Replacing, KeepsValidTextAndReplacesEachIllFormedSubpart) {
    // For ED A0 80 the lead accepts a second byte only up to 9F, so ED is replaced alone; A0 and
    // 80 then cannot start a character and add one replacement each.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a" + kFFFD + "b"},
        {"\xC3", kFFFD},                                  // truncated at the end
        {"\xE2\x82" "x", kFFFD + "x"},                    // truncated in the middle: one replacement
        {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},          // a surrogate
        {"\xC0\xAF", kFFFD + kFFFD},                      // overlong
        {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // above U+10FFFF
        {"\x80", kFFFD},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(decode(input), expected) << input;
    // The length is ignored for a null pointer, so nothing is read.
    EXPECT_EQ(TermEngine::decodeUtf8Replacing(nullptr, 5), "");
}

}  // namespace
