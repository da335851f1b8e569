// Dynamically typed JSON values: the reading order, round trips, equality and member lookup, and
// hostile documents that must give nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "OmbryLibrary/agent/JSONValue.h"
#include "OmbryLibrary/agent/StrictJSONObject.h"

namespace OmbryLibrary {
namespace {

// Small documents are read and compared with values built by hand, so that a change in how the
// reader picks a case, compares or writes shows up as a failed expectation. Documents that must be
// accepted mostly go through the helper, which records a failure and goes on with a null value
// instead of dereferencing an empty result. Documents that must be refused call JSONValue::parse
// directly and expect nothing back. Writing goes through text(), which can fail as well, and its
// output is read again to close the round trip.
JSONValue parsed(std::string_view text) {
    auto value = JSONValue::parse(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(JSONValue());
}

TEST(JSONValue, ReadsEachCaseInTheFixedOrder) {
    EXPECT_TRUE(parsed("null").isNull());
    EXPECT_EQ(parsed("true"), JSONValue(true));
    EXPECT_EQ(parsed("false"), JSONValue(false));
    const struct {
        const char* text;
        double number;
    } numbers[] = {{"0", 0}, {"1", 1}, {"-2.5", -2.5}, {"1e3", 1000}};
    for (const auto& row : numbers) EXPECT_EQ(parsed(row.text), JSONValue(row.number)) << row.text;
    // The quotes alone decide the case: text that would read as a number or a Boolean stays a
    // string.
    EXPECT_EQ(parsed(R"("1")"), JSONValue("1"));
    EXPECT_EQ(parsed(R"("true")"), JSONValue("true"));
    EXPECT_EQ(parsed("[]"), JSONValue(JSONValue::Array{}));
    EXPECT_EQ(parsed("{}"), JSONValue(JSONValue::Object{}));
    EXPECT_EQ(parsed(R"([1,"a",null,[true]])"),
              JSONValue(JSONValue::Array{1.0, "a", JSONValue(), JSONValue::Array{true}}));
    // JSON 1 is a number, never a Boolean.
    EXPECT_FALSE(parsed("1").boolean());
}

TEST(JSONValue, NestedDocumentsRoundTrip) {
    const JSONValue document = parsed(R"({"a":{"b":[1,2.5,-3]},"c":"x/y","d":null,"e":1.0})");
    const auto text = document.text();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("\\/"), std::string::npos);  // only the permission answer escapes "/"
    // The comparison is between values, not texts, so the writer may order members differently or
    // write 1.0 as 1.
    EXPECT_EQ(parsed(*text), document);
}

TEST(JSONValue, AnIntegerAbove2To53BecomesTheNearestFloat) {
    // 2^53 + 1 lies halfway between two doubles, and the tie goes to the even one, 2^53. The
    // second number, 2^64 + 1, does not fit 64 bits either, yet must still be read as a number.
    EXPECT_EQ(parsed("9007199254740993"), JSONValue(9007199254740992.0));
    EXPECT_EQ(parsed("18446744073709551617"), JSONValue(18446744073709551616.0));
}

TEST(JSONValue, EqualityGoesByCaseAndCanonicalPayload) {
    EXPECT_EQ(parsed(R"({"a":1,"b":[2]})"), parsed(R"({"b":[2],"a":1})"));
    EXPECT_NE(JSONValue(1.0), JSONValue("1"));
    EXPECT_NE(JSONValue(true), JSONValue(1.0));
    // Numbers compare as doubles do: both zeros are equal and NaN differs even from itself.
    // Comparing the stored bits would break both.
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    const JSONValue nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NE(nan, nan);
    // "é" composed and decomposed, as a value and as a key.
    EXPECT_EQ(JSONValue("\xC3\xA9"), JSONValue("e\xCC\x81"));
    EXPECT_EQ(parsed("{\"\xC3\xA9\":1}"), parsed("{\"e\xCC\x81\":1}"));
    EXPECT_NE(parsed("[1,2]"), parsed("[2,1]"));
    EXPECT_NE(parsed(R"({"a":1})"), parsed(R"({"a":1,"b":2})"));
}

TEST(JSONValue, MemberLookupOnlyAnswersForObjects) {
    const JSONValue object = parsed(R"({"k":null})");
    // A member that is present but null gives a filled result holding null, so callers can tell it
    // from a missing one.
    ASSERT_TRUE(object.member("k"));
    EXPECT_TRUE(object.member("k")->isNull());
    EXPECT_FALSE(object.member("other"));
    EXPECT_FALSE(parsed("{}").member("k"));
    EXPECT_FALSE(parsed(R"(["k"])").member("k"));
    EXPECT_FALSE(JSONValue("k").member("k"));
}

TEST(JSONValue, WritingANonFiniteNumberFails) {
    EXPECT_FALSE(JSONValue(std::numeric_limits<double>::infinity()).text());
    // The failure of one element has to reach the outermost text() call.
    EXPECT_FALSE(JSONValue(JSONValue::Array{std::nan("")}).text());
    EXPECT_FALSE(JSONValue("\xFF").text());  // invalid UTF-8
}

TEST(JSONValue, HostileDocumentsGiveNothing) {
    const std::string deepest(StrictJSONObject::maximumDepth, '[');
    const std::string closing(StrictJSONObject::maximumDepth, ']');
    EXPECT_TRUE(JSONValue::parse(deepest + closing));
    // One level beyond the limit is refused, which pins the boundary exactly.
    EXPECT_FALSE(JSONValue::parse("[" + deepest + closing + "]"));
    EXPECT_FALSE(JSONValue::parse(std::string(100000, '[') + std::string(100000, ']')));
    const char* refused[] = {"",      "nul",     "{\"a\":1,\"a\":2}", "{\"a\":{\"b\":1,\"b\":1}}",
                             "[1,]",  "{'a':1}", "\"\xFF\"",          "1 2",
                             "[1] x", "NaN",     "\"\\ud800\""};
    for (const char* text : refused) EXPECT_FALSE(JSONValue::parse(text)) << text;
    // The same key in two different objects is fine.
    EXPECT_TRUE(JSONValue::parse(R"([{"a":1},{"a":2}])"));
    EXPECT_TRUE(JSONValue::parse(" \n{\"a\":[]}\t"));
}

TEST(JSONValue, RandomBytesNeverCrashTheReader) {
    // A fixed seed makes every run produce the same texts, so a failure can be repeated. The
    // unsigned arithmetic wraps at 2^32 by definition.
    std::uint32_t state = 12345;
    const std::string alphabet = "{}[],:\"\\ 0123456789.eE-+tfnaulrs\xC3\xFF";
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = round % 40;
        for (int i = 0; i < length; ++i) {
            state = state * 1664525u + 1013904223u;
            // The upper bits are used because the low bits of such a generator repeat after short
            // periods.
            text += alphabet[(state >> 16) % alphabet.size()];
        }
        if (auto value = JSONValue::parse(text)) {
            // Whatever the reader accepts must be writable again, so it may let through neither an
            // overflowing number nor invalid UTF-8.
            EXPECT_TRUE(value->text());
        }
    }
}

}  // namespace
}  // namespace OmbryLibrary
