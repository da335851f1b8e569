/*
 * Checks the request, message and usage types by themselves, without a model or runner. The first
 * tests build requests and read back what is derived from their messages: data classes, prompt,
 * combined instructions and character count. The later ones cover the cleaning of response format
 * names and the JSON form of messages, token usage and finish reasons, including input that must
 * be refused.
 */
#include "ai-core/base/AIDecodingError.h"
#include "ai-core/model/AIModelResponse.h"
#include "ai-core/tests/support/AITestSupport.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;

TEST(AIGenerationRequestTest, DataClassesDefaultAndDeclaration) {
    auto request = promptRequest();
    EXPECT_EQ(request.dataClasses(), std::set<AIDataClass>{AIDataClass::userText});
    EXPECT_FALSE(request.dataClassesDeclared());
    // Sets the same value as the default. Declaring is tracked apart from the value, so this still
    // counts, as does the empty set below.
    request.setDataClasses({AIDataClass::userText});
    EXPECT_TRUE(request.dataClassesDeclared());
    auto other = promptRequest();
    other.setDataClasses({});
    EXPECT_TRUE(other.dataClassesDeclared());
    auto third = promptRequest();
    third.updateDataClasses([](auto& classes) { classes.insert(AIDataClass::image); });
    EXPECT_TRUE(third.dataClassesDeclared());
}

TEST(AIGenerationRequestTest, PromptFormAndPromptProperty) {
    auto request = promptRequest("hi");
    ASSERT_EQ(request.messages.size(), 1u);
    EXPECT_EQ(request.messages[0], AIMessage::user("hi"));
    EXPECT_TRUE(request.tools.empty());
    EXPECT_FALSE(request.responseFormat);

    // Without a user message the prompt reads as empty, and setting it appends a user message
    // after the system one.
    AIGenerationRequest none(feature(), std::nullopt, {AIMessage::system("s")}, icu::Locale("en"));
    EXPECT_EQ(none.prompt(), "");
    none.setPrompt("new");
    ASSERT_EQ(none.messages.size(), 2u);
    EXPECT_EQ(none.messages.back(), AIMessage::user("new"));

    AIGenerationRequest two(
        feature(), std::nullopt,
        {AIMessage::user("first"), AIMessage::assistant("a", {}), AIMessage::user("second")},
        icu::Locale("en"));
    // With several user messages, the prompt is the last one; earlier turns of the conversation
    // keep their text.
    two.setPrompt("changed");
    EXPECT_EQ(two.messages[0].content, "first");
    EXPECT_EQ(two.messages[2].content, "changed");
    EXPECT_EQ(two.prompt(), "changed");
}

// Instructions come first, then the system messages in order, joined by a blank line. Empty parts
// are dropped before joining, so "" with "A" gives "A" without a leading separator, and nothing
// left gives no value rather than an empty string. Spaces are not trimmed and count as text.
TEST(AIGenerationRequestTest, CombinedInstructions) {
    struct Case {
        std::optional<std::string> instructions;
        std::vector<std::string> systemMessages;
        std::optional<std::string> combined;
    };
    const Case cases[] = {
        {std::nullopt, {}, std::nullopt},
        {"", {"", ""}, std::nullopt},
        {"", {"A"}, "A"},
        {"A", {"B", "C"}, "A\n\nB\n\nC"},
        {"  ", {}, "  "},
    };
    for (const auto& c : cases) {
        // The user message is present in each case to show that it does not enter the
        // instructions.
        std::vector<AIMessage> messages{AIMessage::user("u")};
        for (const auto& text : c.systemMessages) messages.push_back(AIMessage::system(text));
        AIGenerationRequest request(feature(), c.instructions, messages, icu::Locale("en"));
        EXPECT_EQ(request.combinedInstructions(), c.combined);
    }
}

TEST(AIGenerationRequestTest, InputCharacterCount) {
    AIGenerationRequest empty(feature(), std::nullopt, {}, icu::Locale("en"));
    EXPECT_EQ(empty.inputCharacterCount(), 0u);

    AIToolCall call{"id-not-counted", "name", {}};
    AIGenerationRequest withCall(feature(), std::nullopt, {AIMessage::assistant("", {call})},
                                 icu::Locale("en"));
    // Four characters for "name" and two for the empty arguments, written as {}. The call's id
    // adds nothing.
    EXPECT_EQ(withCall.inputCharacterCount(), 4u + 2u);

    // A thumbs-up with a skin-tone modifier is one character.
    AIGenerationRequest emoji(feature(), std::string("ab"),
                              {AIMessage::user("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")},
                              icu::Locale("en"));
    // Two for "ab" and one for the emoji, although its two code points take eight bytes in UTF-8.
    // Counting bytes or code points would give a different sum.
    EXPECT_EQ(emoji.inputCharacterCount(), 3u);

    AIJSONSchema schema{{{"type", AIToolValue::string("object")}}};
    AIGenerationRequest formatted(feature(), std::nullopt, {}, icu::Locale("en"), std::nullopt,
                                  std::nullopt, std::nullopt, {AIToolDefinition{"t", "d", schema}},
                                  AIResponseFormat("ignored-name", schema));
    std::size_t schemaLength = std::string("{\"type\":\"object\"}").size();
    // One each for "t" and "d", and the 17 characters of the schema twice, once for the tool and
    // once for the response format: 2 + 34 = 36. The name of the format is not counted.
    EXPECT_EQ(formatted.inputCharacterCount(), 2 + schemaLength * 2);
}

TEST(AIGenerationRequestTest, ResponseFormatNameCleaning) {
    struct Case {
        std::string given;
        std::string cleaned;
    };
    // Characters that do not fit are removed, not replaced: "my plan!v2" loses its space and
    // exclamation mark. Accented letters go too, and a name with nothing left becomes "response".
    // Length is cut to 64.
    const Case cases[] = {
        {"\xC3\xA9\xC3\xA8", "response"},
        {std::string(100, 'x'), std::string(64, 'x')},
        {"my plan!v2", "myplanv2"},
        {"a_b-c\r\nd", "a_b-cd"},
        {"", "response"},
    };
    for (const auto& c : cases) EXPECT_EQ(AIResponseFormat(c.given, {}).name(), c.cleaned);
}

TEST(AIGenerationRequestTest, MessageDataClassesAreTheUnionOfTheMessages) {
    auto first = AIMessage::user("a");
    first.dataClasses = {AIDataClass::health};
    auto second = AIMessage::tool("id", "tool", "out", {AIDataClass::location});
    // The request declares financial, which no message carries. It must not show up, because the
    // union is taken from the messages alone.
    AIGenerationRequest request(feature(), std::nullopt, {first, second}, icu::Locale("en"),
                                std::set<AIDataClass>{AIDataClass::financial});
    EXPECT_EQ(request.messageDataClasses(),
              (std::set<AIDataClass>{AIDataClass::health, AIDataClass::location}));
}

TEST(AIGenerationRequestTest, MessageAndUsageJSON) {
    auto plain = AIMessage::user("hi");
    // ordered_json keeps the order in which fields are written, which makes an exact comparison of
    // the text possible. Absent optional fields such as the tool call id are left out.
    EXPECT_EQ(nlohmann::ordered_json(plain).dump(),
              R"({"role":"user","content":"hi","toolCalls":[],"dataClasses":[]})");

    AIToolCall call{"c1", "lookup", {{"q", AIToolValue::string("x")}}};
    AIToolOutput output("result", {"cite"});
    output.dataClasses = {AIDataClass::userContent};
    auto toolMessage = AIMessage::tool(call, output);
    EXPECT_EQ(toolMessage.toolCallID, "c1");
    EXPECT_EQ(toolMessage.dataClasses, output.dataClasses);
    auto assistant = AIMessage::assistant("", {call});
    for (const auto& message : {plain, toolMessage, assistant}) {
        auto text = nlohmann::ordered_json(message).dump();
        // Plain json sorts its keys, so the round trip also shows that reading does not depend on
        // the order of fields.
        EXPECT_EQ(nlohmann::json::parse(text).get<AIMessage>(), message) << text;
    }
    EXPECT_EQ(nlohmann::ordered_json(assistant)["toolCalls"][0].dump(),
              R"({"id":"c1","name":"lookup","arguments":{"q":"x"}})");

    // Reading accepts a role outside the known ones, takes a null toolCallID as absent and ignores
    // an extra key. A missing dataClasses or a content that is not a string is refused below.
    auto lenient = nlohmann::json::parse(
        R"({"role":"odd","content":"c","toolCalls":[],"dataClasses":["user-text"],"toolCallID":null,"extra":1})");
    auto read = lenient.get<AIMessage>();
    EXPECT_EQ(read.role.rawValue, "odd");
    EXPECT_FALSE(read.toolCallID);
    EXPECT_THROW((void)nlohmann::json::parse(R"({"role":"user","content":"c","toolCalls":[]})")
                     .get<AIMessage>(),
                 AIDecodingError);
    EXPECT_THROW((void)nlohmann::json::parse(
                     R"({"role":"user","content":3,"toolCalls":[],"dataClasses":[]})")
                     .get<AIMessage>(),
                 AIDecodingError);

    // Unknown counts are left out instead of being written as zero, so {} reads back as a usage
    // with nothing known.
    EXPECT_EQ(nlohmann::ordered_json(AITokenUsage{}).dump(), "{}");
    EXPECT_EQ(nlohmann::json::parse("{}").get<AITokenUsage>(), AITokenUsage{});
    AITokenUsage usage{10, std::nullopt, 3, std::nullopt};
    EXPECT_EQ(nlohmann::ordered_json(usage).dump(), R"({"inputTokens":10,"cachedInputTokens":3})");
    EXPECT_EQ(
        nlohmann::json::parse(R"({"inputTokens":10,"outputTokens":null,"cachedInputTokens":3})")
            .get<AITokenUsage>(),
        usage);
    // A fractional count is refused rather than cut down to 1.
    EXPECT_THROW((void)nlohmann::json::parse(R"({"inputTokens":1.5})").get<AITokenUsage>(),
                 AIDecodingError);
    EXPECT_THROW((void)nlohmann::json::parse("[]").get<AITokenUsage>(), AIDecodingError);
}

TEST(AIGenerationRequestTest, FinishReasonsOutsideTheConstantsPassUnchanged) {
    AIFinishReason odd("paused");
    EXPECT_EQ(nlohmann::json(odd).get<AIFinishReason>(), odd);
    // The comparison is case-sensitive: "Length" is kept as a reason of its own and does not mark
    // the answer as truncated.
    EXPECT_FALSE(response("x", AIFinishReason("Length")).isTruncated());
    EXPECT_TRUE(response("x", AIFinishReason::length).isTruncated());
}
