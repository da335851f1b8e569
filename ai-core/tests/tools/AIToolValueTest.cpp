/*
 * Exercises the JSON value type from strict parsing to canonical text, then the tool calls built
 * on it and the limits placed on them. Refusals are compared through failureCode, so the exact
 * code is part of the contract and not just the fact of failing. Limits are tested on both sides
 * of their boundary, with inputs built so that the limit in question decides. The tests share no
 * state.
 */
#include <cmath>
#include <limits>

#include "ai-core/tests/support/AITestSupport.h"
#include "ai-core/tools/AIToolCall.h"
#include "ai-core/tools/AIToolCallChecks.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using V = AIToolValue;

TEST(AIToolValueTest, ParsingMapsEachJSONKind) {
    EXPECT_EQ(V::parseJSON("true"), V::boolean(true));
    EXPECT_EQ(V::parseJSON("1"), V::number(1.0));
    EXPECT_EQ(V::parseJSON("\"1\""), V::string("1"));
    EXPECT_EQ(V::parseJSON("null"), V::null());
    EXPECT_EQ(V::parseJSON("[]"), V::array({}));
    EXPECT_EQ(V::parseJSON("{}"), V::object({}));
    EXPECT_EQ(V::parseJSON("[1,\"a\",null]"), V::array({V::number(1), V::string("a"), V::null()}));
    // Values are compared after a round trip, not texts, because writing may change the spelling
    // of a number such as -2.5e-3 or of an escape.
    for (const char* text :
         {"[1,{\"a\":[true,false,null]},\"x\"]", "{\"k\":{\"n\":-2.5e-3}}", "\"\\u00e9/\""})
        EXPECT_EQ(V::parseJSON(V::parseJSON(text).jsonText()), V::parseJSON(text)) << text;
}

TEST(AIToolValueTest, HostileInputIsRefusedWithInvalidOutput) {
    // Never closed, so it is malformed as well as too deep; it must end in an ordinary refusal and
    // not exhaust the stack.
    const std::string deep(100'000, '[');
    // 512 nested arrays are the deepest accepted and 513 are refused. Both texts are well formed,
    // so only depth separates them.
    std::string justDeepEnough = std::string(512, '[') + std::string(512, ']');
    std::string tooDeep = std::string(513, '[') + std::string(513, ']');
    // Valid JSON of 16,777,218 bytes with its quotes, so only its size can get it refused.
    std::string huge = "\"" + std::string(16'777'216, 'a') + "\"";
    // The short texts cover an unclosed object, a trailing comma, a byte that is not UTF-8, empty
    // input, a cut-off literal and text after a complete value. A failure prints just 20 bytes
    // because some inputs are huge.
    for (const std::string& text :
         {std::string("{"), std::string("[1,]"), std::string("\"\xFF\""), std::string(""),
          std::string("nul"), deep, tooDeep, huge, std::string("{\"a\":1} x")})
        EXPECT_EQ(failureCode([&] { V::parseJSON(text); }), "invalid-output") << text.substr(0, 20);
    EXPECT_NO_THROW(V::parseJSON(justDeepEnough));
}

TEST(AIToolValueTest, EqualityHashingAndCanonicalText) {
    EXPECT_EQ(V::number(0), V::number(-0.0));
    // The two zeros compare equal, so their hashes must agree too, or lookups in hash containers
    // would miss.
    EXPECT_EQ(V::number(0).hashValue(), V::number(-0.0).hashValue());
    EXPECT_NE(V::number(std::nan("")), V::number(std::nan("")));
    V ab = V::object({{"b", V::number(1)}, {"a", V::string("x/y")}});
    V ba = V::object({{"a", V::string("x/y")}, {"b", V::number(1.0)}});
    EXPECT_EQ(ab, ba);
    EXPECT_EQ(ab.hashValue(), ba.hashValue());
    // Keys are sorted, the slash is not escaped and a whole number has no decimal part, whatever
    // order the members were given in.
    EXPECT_EQ(ab.jsonText(), "{\"a\":\"x/y\",\"b\":1}");
    // Equal values give identical text: negative zero is written as 0.
    EXPECT_EQ(V::number(-0.0).jsonText(), V::number(0).jsonText());
    EXPECT_EQ(V::array({V::number(0.5), V::number(-3), V::number(1e300)}).jsonText(),
              "[0.5,-3,1e+300]");
    // One number that is not finite turns the whole text into null, not just its own member.
    EXPECT_EQ(V::object({{"x", V::number(std::numeric_limits<double>::infinity())}}).jsonText(),
              "null");
    EXPECT_EQ(V::string("a\"\\\n\x01\xC3\xA9").jsonText(), "\"a\\\"\\\\\\n\\u0001\xC3\xA9\"");
    // Writing replaces an invalid byte with U+FFFD, whereas parsing refuses the same byte.
    EXPECT_EQ(V::string("bad\xFF").jsonText(), "\"bad\xEF\xBF\xBD\"");
}

TEST(AIToolValueTest, ModelAnswersInFences) {
    EXPECT_EQ(V::parseModelJSON("```json\n\n{\"a\":1}\n\n```"), V::object({{"a", V::number(1)}}));
    EXPECT_EQ(V::parseModelJSON("  42 \n"), V::number(42));
    // The fence tag is matched by case: "json" is stripped above, but "JSON" leaves text that does
    // not parse.
    EXPECT_EQ(failureCode([] { V::parseModelJSON("```JSON\n{\"a\":1}\n```"); }), "invalid-output");
    EXPECT_EQ(failureCode([] { V::parseModelJSON("``````"); }), "invalid-output");
    EXPECT_EQ(failureCode([] { V::parseModelJSON("not json"); }), "invalid-output");
}

TEST(AIToolValueTest, ToolCallsEffectsAndOutputs) {
    AIToolCall call{"1", "f", {{"z", V::number(1)}, {"a", V::null()}}};
    EXPECT_EQ(call.argumentsJSON(), "{\"a\":null,\"z\":1}");
    // An unknown member such as "extra" is ignored, while a missing id, name or arguments throws.
    auto read =
        nlohmann::json::parse(R"({"id":"1","name":"f","arguments":{"z":1,"a":null},"extra":true})")
            .get<AIToolCall>();
    EXPECT_EQ(read, call);
    for (const char* missing : {R"({"name":"f","arguments":{}})", R"({"id":"1","arguments":{}})",
                                R"({"id":"1","name":"f"})"})
        EXPECT_ANY_THROW((void)nlohmann::json::parse(missing).get<AIToolCall>());
    // The double negative asserts that "Read-only" does have side effects: a name that is not
    // recognised falls on the cautious side, as the empty name does below.
    EXPECT_FALSE(AIToolEffect("Read-only").hasSideEffects() == false);
    EXPECT_FALSE(AIToolEffect::readOnly.hasSideEffects());
    EXPECT_TRUE(AIToolEffect("").hasSideEffects());
    EXPECT_EQ(AIToolEffect::all().size(), 5u);
    EXPECT_ANY_THROW((void)nlohmann::json(3).get<AIToolEffect>());
    EXPECT_TRUE(AIToolOutput("t", {"c"}).dataClasses.empty());
}

TEST(AIToolCallChecksTest, ListAndArgumentLimitsAtTheirBoundaries) {
    using namespace AIToolCallChecks;
    auto calls = [](std::size_t count) {
        std::vector<AIToolCall> list;
        // Each id is different, so the number of calls alone decides the two boundary checks.
        for (std::size_t i = 0; i < count; ++i) list.push_back({"id" + std::to_string(i), "f", {}});
        return list;
    };
    EXPECT_TRUE(isWellFormedToolCallList(calls(64)));
    EXPECT_FALSE(isWellFormedToolCallList(calls(65)));
    EXPECT_FALSE(isWellFormedToolCallList({{" \n", "f", {}}}));
    // Ids are compared untrimmed, so "a" and " a" are two ids, yet one made of whitespace alone is
    // refused.
    EXPECT_TRUE(isWellFormedToolCallList({{"a", "f", {}}, {" a", "f", {}}}));
    EXPECT_FALSE(isWellFormedToolCallList({{"a", "f", {}}, {"a", "g", {}}}));
    EXPECT_FALSE(isWellFormedToolCallList(
        {{"\xC3\xA9", "f", {}}, {"e\xCC\x81", "g", {}}}));  // canonically equal

    auto members = [](std::size_t count) {
        V::Object object;
        for (std::size_t i = 0; i < count; ++i) object.emplace(std::to_string(i), V::null());
        return object;
    };
    EXPECT_TRUE(areToolArgumentsWithinLimits({}));
    EXPECT_TRUE(areToolArgumentsWithinLimits(members(4095)));
    // These 4096 members take about 48,000 bytes as JSON, below the byte limit, so it is their
    // number that is refused.
    EXPECT_FALSE(areToolArgumentsWithinLimits(members(4096)));
    // The innermost empty array is level 1, hence the loop from 1: chain(32) nests 32 arrays under
    // "k".
    auto chain = [](int levels) {
        V value = V::array({});
        for (int i = 1; i < levels; ++i) value = V::array({value});
        return V::Object{{"k", value}};
    };
    EXPECT_TRUE(areToolArgumentsWithinLimits(chain(32)));
    EXPECT_FALSE(areToolArgumentsWithinLimits(chain(33)));
    EXPECT_FALSE(areToolArgumentsWithinLimits({{"k", V::string(std::string(65'537, 'x'))}}));
    // Exactly 65,536 bytes of keys and strings pass the walk but make too long a JSON text.
    EXPECT_FALSE(areToolArgumentsWithinLimits({{"k", V::string(std::string(65'535, 'x'))}}));
    // With the 8 bytes of {"k":""} around it the text is 65,008 bytes, within the limit.
    EXPECT_TRUE(areToolArgumentsWithinLimits({{"k", V::string(std::string(65'000, 'x'))}}));
    std::string threeByte;
    for (int i = 0; i < 21'846; ++i) threeByte += "\xE2\x82\xAC";  // 65,538 bytes
    // Only 21,846 characters but 65,538 bytes, which shows that the limit counts bytes.
    EXPECT_FALSE(areToolArgumentsWithinLimits({{"", V::string(threeByte)}}));
    for (double odd : {std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(areToolArgumentsWithinLimits({{"n", V::number(odd)}}));
}

TEST(AIToolCallChecksTest, RequestAndResponseErrors) {
    // The id is fine and the name is empty. The same faulty call must give a different code
    // depending on whether it arrives in a request or a response.
    AIToolCall bad{"id", "", {}};
    AIGenerationRequest request(feature(), std::nullopt,
                                {AIMessage::user("a"), AIMessage::assistant("", {bad})},
                                icu::Locale("en"));
    EXPECT_EQ(failureCode([&] { AIToolCallChecks::validateRequestToolCalls(request); }),
              "provider.bad-request");
    auto answer = response("x");
    answer.inSessionToolMessages = {AIMessage::assistant("", {bad})};
    EXPECT_EQ(failureCode([&] { AIToolCallChecks::validateResponseToolCalls(answer); }),
              "provider.invalid-response");
    EXPECT_TRUE(AIToolCallChecks::hasToolCallIDAndName("a", "b"));
    EXPECT_FALSE(AIToolCallChecks::hasToolCallIDAndName("a", "\t"));
}
