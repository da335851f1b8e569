/*
 * Checks what happens to a request before a turn runs: prepare() either throws a refusal code or
 * returns the prompt, history, session and cache key that the turn will use. No turn is ever
 * answered here, so the tests need no run loop and call the model directly. Some go through a
 * scripted model, others call the static transcript and tool builders on their own. The last test
 * plays the end of a turn by hand, checking a session in and preparing again, because reuse
 * depends on what an earlier turn left in the cache.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai-on-device/response/ConversationSplit.h"
#include "ai-on-device/tests/model/OnDeviceModelTestSupport.h"
#include "ai-on-device/tests/support/OnDeviceTestSupport.h"
#include "ai-on-device/tools/BridgedTool.h"
#include "platform/async/ManualRunLoop.h"

namespace VarekAIFoundationModels {
namespace {

using OmbryFoundationModels::TranscriptEntry;
using VarekAICore::AIGenerationRequest;
using VarekAICore::AIMessage;
using namespace Testing;

// The output text is fixed, so cases built with this differ in id and name alone.
AIMessage toolMessage(std::string id, std::string name) {
    return AIMessage::tool(std::move(id), std::move(name), "output", {});
}

// Made from a raw role string, because it has to be a role the model has no transcript entry for.
// Both prepare() and transcript() answer it with "provider.unsupported-content".
AIMessage unknownRole() {
    return AIMessage::make(AIMessage::Role("developer"), "hi");
}

// Takes the request by value, so the caller's own request stays without the image.
AIGenerationRequest withImage(AIGenerationRequest request) {
    request.imageAttachments.emplace_back(
        "shot", VarekAICore::AIImageAttachment::Format::png,
        std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0},
        std::set<VarekAICore::AIDataClass>{VarekAICore::AIDataClass::image});
    return request;
}

// One request and the code it must produce. The code "no error" is what failureCode gives when the
// call returns without throwing, so accepted requests fit in the same table as refused ones.
struct RefusalCase {
    const char* name;
    AIGenerationRequest request;
    const char* code;
};

// Several requests break two rules at once; the expected code then tells which check ran first.
// The order shown is images, then messages, then temperature and tokens, then locale. Moving a
// check inside prepare() changes the code a caller sees for such requests.
TEST(AppleOnDeviceModelPreparationTest, RefusalsComeInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Overwrites both limits, so passing {} means "not set" and not "leave as it was".
    auto with = [](AIGenerationRequest request, std::optional<double> temperature,
                   std::optional<std::int64_t> tokens) {
        request.temperature = temperature;
        request.maximumResponseTokens = tokens;
        return request;
    };
    const auto hello = promptRequest("hello");
    // Fine apart from its locale, so it can show both the locale refusal and, with zero tokens
    // added, that the token check comes before it.
    const auto german = requestOf({AIMessage::user("hallo")}, {}, icu::Locale("de", "DE"));
    // Temperature must lie in 0 to 2 with both ends included: 2 and 0 pass, 2.0000001 and -0.0001
    // do not, and neither does NaN, which fails any ordinary comparison. The token limit must be
    // at least 1. A tool call id of nothing but whitespace is refused, while " a " is accepted
    // because something is left besides the padding.
    const RefusalCase cases[] = {
        {"images before messages", withImage(requestOf({unknownRole()})), "policy-denied"},
        {"unknown role", requestOf({unknownRole(), AIMessage::user("x")}),
         "provider.unsupported-content"},
        {"messages before temperature", with(requestOf({unknownRole()}), 5, 0),
         "provider.unsupported-content"},
        {"blank tool call id", requestOf({toolMessage("   ", "read_note")}),
         "provider.bad-request"},
        {"line breaks only", requestOf({toolMessage("\n\t", "read_note")}), "provider.bad-request"},
        {"missing tool name", requestOf({AIMessage::make(AIMessage::Role::tool, "x")}),
         "provider.bad-request"},
        {"blank tool name", requestOf({toolMessage("call_1", " ")}), "provider.bad-request"},
        {"temperature above 2", with(hello, 2.0000001, {}), "provider.bad-request"},
        {"temperature below 0", with(hello, -0.0001, {}), "provider.bad-request"},
        {"temperature not a number", with(hello, nan, {}), "provider.bad-request"},
        {"temperature infinite", with(hello, infinity, {}), "provider.bad-request"},
        {"zero tokens", with(hello, {}, 0), "provider.bad-request"},
        {"negative tokens", with(hello, {}, -3), "provider.bad-request"},
        {"tokens before locale", with(german, {}, 0), "provider.bad-request"},
        {"unsupported locale", german, "unavailable.unsupported-locale"},
        {"limits included", with(hello, 2, 1), "no error"},
        {"zero temperature", with(hello, 0, {}), "no error"},
        {"padded tool call id", requestOf({toolMessage(" a ", "read_note")}), "no error"},
        {"empty content", requestOf({AIMessage::user("")}), "no error"},
    };
    // One model with reuse on serves the whole table, so the cache check after the loop covers
    // refused and accepted requests alike.
    ScriptedOnDevice onDevice(true);
    for (const auto& c : cases) {
        EXPECT_EQ(failureCode([&] { onDevice.model->prepare(c.request); }), c.code) << c.name;
    }
    // Preparing alone stores nothing, even for the accepted requests: a session enters the cache
    // when it is checked in after its turn.
    EXPECT_TRUE(onDevice.model->cache().order().empty());
}

// Five messages go in and five entries come out, but not one for one: the system message is
// dropped, and the instructions passed separately make the first entry.
TEST(AppleOnDeviceModelPreparationTest, TranscriptReplaysEachRole) {
    // With empty text and two calls this must become a single toolCalls entry, with no response
    // entry beside it for the empty text.
    auto calls = AIMessage::assistant(
        "", {toolCall("call_1", "read_note"), toolCall("call_2", "read_note")});
    // Only the first call gets an argument, so the test sees both a filled JSON object and the
    // "{}" written for a call without arguments.
    calls.toolCalls[0].arguments.emplace("path", VarekAICore::AIToolValue::string("a.txt"));
    const std::vector<AIMessage> messages{AIMessage::system("ignored"), AIMessage::user("question"),
                                          calls, toolMessage(" a ", "read_note"),
                                          AIMessage::assistant("answer", {})};
    const auto transcript = AppleOnDeviceModel::transcript("be brief", {}, messages);
    using Kind = TranscriptEntry::Kind;
    // Fatal on a mismatch, since the lines below index the entries directly.
    ASSERT_EQ(transcript.entries.size(), 5u);
    const auto& entries = transcript.entries;
    EXPECT_EQ(entries[0].kind, Kind::instructions);
    EXPECT_EQ(entries[0].text, "be brief");
    EXPECT_TRUE(entries[0].segmentID);
    EXPECT_EQ(entries[1].kind, Kind::prompt);
    EXPECT_EQ(entries[1].text, "question");
    EXPECT_EQ(entries[2].kind, Kind::toolCalls);
    ASSERT_EQ(entries[2].toolCalls.size(), 2u);
    EXPECT_EQ(entries[2].toolCalls[0].id, "call_1");
    EXPECT_EQ(entries[2].toolCalls[0].argumentsJSON, "{\"path\":\"a.txt\"}");
    EXPECT_EQ(entries[2].toolCalls[1].argumentsJSON, "{}");
    EXPECT_EQ(entries[3].kind, Kind::toolOutput);
    // The call id is kept exactly as given, padding included. Trimming it would break the match
    // with the id the caller knows the call by.
    EXPECT_EQ(entries[3].toolCallID, " a ");
    EXPECT_EQ(entries[3].id, " a ");
    EXPECT_EQ(entries[3].toolName, "read_note");
    EXPECT_EQ(entries[4].kind, Kind::response);
    EXPECT_EQ(entries[4].text, "answer");
    // Every element without an id of its own gets a new UUID.
    std::set<std::string> ids;
    for (const auto& entry : entries) {
        // The tool output's own id is the call id " a ", which is no UUID, so it is left out here.
        // Its segment id still counts.
        if (entry.kind != Kind::toolOutput) ids.insert(entry.id);
        if (entry.segmentID) ids.insert(*entry.segmentID);
    }
    // Four entry ids and four segment ids make 8. The set drops duplicates, so the count also
    // shows that no two of them are the same.
    EXPECT_EQ(ids.size(), 8u);
    for (const auto& id : ids) EXPECT_TRUE(VarekAICore::UUID::parse(id)) << id;
}

// Tool definitions travel in the instructions entry, so tools alone are enough to create one. With
// neither tools nor instructions the transcript starts at the first prompt.
TEST(AppleOnDeviceModelPreparationTest, InstructionsEntryOnlyWithInstructionsOrTools) {
    const std::vector<AIMessage> messages{AIMessage::user("q")};
    const auto bare = AppleOnDeviceModel::transcript(std::nullopt, {}, messages);
    ASSERT_EQ(bare.entries.size(), 1u);
    EXPECT_EQ(bare.entries[0].kind, TranscriptEntry::Kind::prompt);

    auto box = std::make_shared<ToolContextBox>();
    auto request = promptRequest("q");
    request.tools = {noteTool()};
    const auto tools = AppleOnDeviceModel::bridgedTools(request, box);
    const auto withTool = AppleOnDeviceModel::transcript(std::nullopt, tools, messages);
    ASSERT_EQ(withTool.entries.size(), 2u);
    EXPECT_EQ(withTool.entries[0].kind, TranscriptEntry::Kind::instructions);
    // Without instruction text there is no segment to name, so the entry carries tool definitions
    // and nothing else.
    EXPECT_FALSE(withTool.entries[0].segmentID);
    ASSERT_EQ(withTool.entries[0].toolDefinitions.size(), 1u);
    EXPECT_EQ(withTool.entries[0].toolDefinitions[0].name, "read_note");
    // A session over it has tools but no instructions.
    OmbryFoundationModels::LanguageModelSession session(
        std::make_shared<OmbryFoundationModels::SystemLanguageModel>(
            std::make_shared<OmbryFoundationModels::ScriptedLanguageModelBackend>()),
        tools, withTool);
    // The session must hand back the transcript it was built from, ids included, before any turn
    // has run.
    EXPECT_EQ(session.transcript(), withTool);

    // The builder rejects the role itself, so callers that skip prepare() get the same code.
    EXPECT_EQ(
        failureCode([&] { AppleOnDeviceModel::transcript(std::nullopt, {}, {unknownRole()}); }),
        "provider.unsupported-content");
}

// Expected split of one request. historySize counts messages, not transcript entries, and lastUser
// is the text the test wraps in a user message before comparing.
struct SplitCase {
    const char* name;
    AIGenerationRequest request;
    bool reuse;
    std::string prompt;
    std::size_t historySize;
    std::string lastUser;
    bool cacheable;
};

// A turn is cacheable here when reuse is on, no response format is set and the final message is
// the user's. The first case meets these conditions and each other case breaks one.
TEST(AppleOnDeviceModelPreparationTest, PromptHistoryAndCacheability) {
    const auto format =
        VarekAICore::AIResponseFormat("answer", VarekAICore::AIJSONSchema::string());
    auto structured = promptRequest("shape it");
    structured.responseFormat = format;
    const auto call = toolCall("call_1", "read_note");
    // Ends in a tool result, so there is no new question to send. The whole exchange, 3 messages,
    // becomes history, the prompt is the continue text, and the last user message is still found
    // further back as "q".
    const auto afterTools = requestOf({AIMessage::user("q"), AIMessage::assistant("", {call}),
                                       toolMessage("call_1", "read_note")});
    const std::string continuePrompt = ConversationSplit::continuePrompt;
    // System messages never count as history: "system then user" and "system after user" both
    // leave 0 messages. The second is still not cacheable, though its prompt is "hi" as well.
    // Where there is no user message at all, the continue text stands in for both the prompt and
    // lastUser.
    const SplitCase cases[] = {
        {"system then user", requestOf({AIMessage::system("s"), AIMessage::user("hi")}), true, "hi",
         0, "hi", true},
        {"reuse off", promptRequest("hi"), false, "hi", 0, "hi", false},
        {"response format", structured, true, "shape it", 0, "shape it", false},
        {"no user message", requestOf({AIMessage::assistant("a", {})}), true, continuePrompt, 1,
         continuePrompt, false},
        {"system after user", requestOf({AIMessage::user("hi"), AIMessage::system("s")}), true,
         "hi", 0, "hi", false},
        {"after tool results", afterTools, true, continuePrompt, 3, "q", false},
        {"no messages", requestOf({}), true, continuePrompt, 0, continuePrompt, false},
    };
    for (const auto& c : cases) {
        // Reuse is fixed when the model is made, so each case needs its own. That also gives each
        // an empty cache, which is why none can be marked as reused.
        ScriptedOnDevice onDevice(c.reuse);
        const auto prepared = onDevice.model->prepare(c.request);
        EXPECT_EQ(prepared.prompt, c.prompt) << c.name;
        EXPECT_EQ(prepared.history.size(), c.historySize) << c.name;
        EXPECT_EQ(prepared.lastUser, AIMessage::user(c.lastUser)) << c.name;
        EXPECT_EQ(prepared.cacheable, c.cacheable) << c.name;
        EXPECT_FALSE(prepared.reused) << c.name;
        // None of these requests names a conversation, and such requests share "default".
        EXPECT_EQ(prepared.conversation, "default") << c.name;
    }
}

TEST(AppleOnDeviceModelPreparationTest, NewSessionsCarryInstructionsLocaleAndHistory) {
    ScriptedOnDevice onDevice(false);
    auto request = requestOf({AIMessage::system("sys"), AIMessage::user("hi")}, "inst",
                             icu::Locale("fr", "CA"));
    // Asked from the model's own policy, so the test checks where the sentence is placed and not
    // how it is worded.
    const auto localeInstruction = onDevice.model->localePolicy().localeInstruction(request.locale);
    ASSERT_TRUE(localeInstruction);
    // The order is the request's instructions, then system messages, then the locale sentence,
    // joined by blank lines. The cache key starts with this text, so another order or separator
    // would give another key.
    const std::string instructions = "inst\n\nsys\n\n" + *localeInstruction;
    const auto fresh = onDevice.model->prepare(request);
    // The prompt "hi" is not in the transcript yet; a new session holds just the instructions
    // until it is asked.
    ASSERT_EQ(fresh.session->transcript().entries.size(), 1u);
    EXPECT_EQ(fresh.session->transcript().entries[0].text, instructions);
    EXPECT_EQ(fresh.key, instructions + '\x03');

    // Inserted after the system message and before "hi", so "hi" stays the prompt and the two new
    // messages become the history.
    request.messages.insert(request.messages.begin() + 1,
                            {AIMessage::user("before"), AIMessage::assistant("reply", {})});
    request.tools = {noteTool()};
    const auto replayed = onDevice.model->prepare(request);
    const auto entries = replayed.session->transcript().entries;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, instructions);
    // The tool is added to the instructions entry as a definition; the instruction text above
    // stays the same.
    EXPECT_EQ(entries[0].toolDefinitions.size(), 1u);
    EXPECT_EQ(entries[1].text, "before");
    EXPECT_EQ(entries[2].text, "reply");
    // The same instructions with a tool added give a different key, because the tools' signature
    // follows the separator.
    EXPECT_EQ(replayed.key, instructions + '\x03' + toolsSignature(request.tools));
}

TEST(AppleOnDeviceModelPreparationTest, ACheckedInSessionServesOnlyTheSameHistory) {
    ScriptedOnDevice onDevice(true);
    auto first = requestOf({AIMessage::user("one")});
    first.conversationID = "c";
    const auto firstTurn = onDevice.model->prepare(first);
    VarekAICore::AIModelResponse answer;
    answer.text = "first answer";
    // Does by hand what a finished turn does. The cached session now stands for the history "one",
    // "first answer".
    onDevice.model->cache().checkIn(firstTurn.checkIn(), answer);

    // Edited history: a new session replays it, and the cached one stays.
    auto edited = first;
    edited.messages = {AIMessage::user("one"), AIMessage::assistant("edited", {}),
                       AIMessage::user("two")};
    const auto editedTurn = onDevice.model->prepare(edited);
    EXPECT_FALSE(editedTurn.reused);
    EXPECT_TRUE(editedTurn.cacheable);
    // A lookup that does not match must not evict: the caller may still come back with the history
    // that fits.
    EXPECT_TRUE(onDevice.model->cache().contains("c"));

    // The same history: the cached session, its box given this turn's interceptor.
    auto next = edited;
    // Only the assistant text changes. The history is again what the cached session has seen, with
    // "two" as the new prompt.
    next.messages[1] = AIMessage::assistant("first answer", {});
    const auto nextTurn = onDevice.model->prepare(next);
    EXPECT_TRUE(nextTurn.reused);
    EXPECT_EQ(nextTurn.session, firstTurn.session);
    EXPECT_EQ(nextTurn.tools, firstTurn.tools);
    // The box is shared with the tools inside the session, so swapping its content is what points
    // old tools at the new turn. If it kept the first turn's interceptor, calls would be reported
    // to a turn that is over.
    EXPECT_EQ(nextTurn.tools->current().interceptor, nextTurn.interceptor);
    EXPECT_NE(nextTurn.interceptor, firstTurn.interceptor);
    // Reuse takes the session out of the cache, so two turns cannot hold it at once. It returns
    // with the next check-in.
    EXPECT_FALSE(onDevice.model->cache().contains("c"));
}

}  // namespace
}  // namespace VarekAIFoundationModels
