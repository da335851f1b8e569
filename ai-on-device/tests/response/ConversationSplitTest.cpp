/*
 * Checks how a message list is split into prompt and history, and how a reasoning option becomes
 * context options. A user message at the end is taken out as the prompt; when the list ends
 * otherwise, a fixed continue prompt is used and the history keeps the messages that are not
 * system ones.
 */
#include <gtest/gtest.h>

#include "ai-on-device/response/ConversationSplit.h"
#include "ai-on-device/response/ReasoningOption.h"

using namespace VarekAIFoundationModels;
using VarekAICore::AIMessage;
using Level = OmbryFoundationModels::ContextOptions::ReasoningLevel;
using Reasoning = ApplePrivateCloudComputeConfiguration::Reasoning;

TEST(ConversationSplitTest, TheLastUserMessageIsThePromptAndSystemMessagesAreDropped) {
    const AIMessage call = AIMessage::assistant("", {VarekAICore::AIToolCall{"1", "ls", {}}});
    const AIMessage result = AIMessage::tool("1", "ls", "a b", {});
    auto split = splitConversation({AIMessage::system("be brief"), AIMessage::user("list"), call,
                                    result, AIMessage::user("and?")});
    EXPECT_EQ(split.prompt, "and?");
    EXPECT_EQ(split.history, (std::vector<AIMessage>{AIMessage::user("list"), call, result}));

    auto afterTools = splitConversation({AIMessage::user("list"), call, result});
    // The list ends with a tool result, so the earlier "list" is not pulled out as the prompt and
    // all three messages stay in the history.
    EXPECT_EQ(afterTools.prompt, ConversationSplit::continuePrompt);
    EXPECT_EQ(afterTools.history.size(), 3u);

    auto onlySystem = splitConversation({AIMessage::system("x")});
    // Dropping the system message leaves nothing to prompt with. The literal also pins the wording
    // behind continuePrompt.
    EXPECT_EQ(onlySystem.prompt, "Continue, using the tool results above.");
    EXPECT_TRUE(onlySystem.history.empty());
}

TEST(ConversationSplitTest, ReasoningLevelsAreMappedExactly) {
    const struct {
        ReasoningOption option;
        std::optional<Level> level;
    } cases[] = {
        {ReasoningOption::requestedWith(Reasoning::light), Level::light},
        {ReasoningOption::requestedWith(Reasoning::moderate), Level::moderate},
        {ReasoningOption::requestedWith(Reasoning::deep), Level::deep},
        {ReasoningOption::requestedWith(Reasoning("Deep")), std::nullopt},
        {ReasoningOption::requestedWith(std::nullopt), std::nullopt},
    };
    // Names match by exact case: "Deep" is not "deep" and gives no level, just as a request
    // without one does. The schema stays out of the prompt in every row.
    for (const auto& test : cases) {
        const auto options = reasoningContextOptions(test.option);
        EXPECT_EQ(options.reasoningLevel, test.level);
        EXPECT_FALSE(options.includeSchemaInPrompt);
    }
}
