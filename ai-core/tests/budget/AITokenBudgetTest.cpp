/*
 * Tests how a token budget admits or refuses a generation request, and how token counts are
 * estimated. Most budget tests run admit on the test loop and compare the required tokens or the
 * error with hand-computed values. A recording counter stands in where a test needs to know which
 * texts were counted, since a text answered from the cache never reaches it. The cases cover the
 * context boundary, reserves, caching, counter failures, overflow and the order of the checks.
 */
#include <cmath>
#include <limits>

#include "ai-core/budget/AITokenBudget.h"
#include "ai-core/tests/support/AITestSupport.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using OmbryAsync::Awaitable;

namespace {

// Counts one token per byte and notes every text it was asked about.
class RecordingCounter final : public AITokenCounter {
  public:
    std::vector<std::string> asked;
    std::int64_t fixed = -2;  // -2: count bytes
    bool fails = false;
    bool cancels = false;
    Awaitable<std::int64_t> count(std::string text) override {
        // The text is noted before a failure is raised, so failed attempts are recorded too.
        asked.push_back(text);
        if (fails) throw std::runtime_error("counter down");
        if (cancels) throw OmbryAsync::CancellationError();
        co_return fixed == -2 ? static_cast<std::int64_t>(text.size()) : fixed;
    }
};

AIGenerationRequest request(std::optional<std::string> instructions,
                            std::vector<AIMessage> messages) {
    return AIGenerationRequest(feature(), std::move(instructions), std::move(messages),
                               icu::Locale("en"));
}

}  // namespace

class AITokenBudgetTest : public AsyncTest {};

TEST(AIEstimatedTokenCounterTest, Estimates) {
    AIEstimatedTokenCounter counter;
    // The expected values fit one token for each started group of three characters, plus one: 1
    // and 3 characters give 2, and 4 give 3. Empty text costs nothing.
    EXPECT_EQ(counter.estimate(""), 0);
    EXPECT_EQ(counter.estimate("a"), 2);
    EXPECT_EQ(counter.estimate("abc"), 2);
    EXPECT_EQ(counter.estimate("abcd"), 3);
    EXPECT_EQ(counter.estimate("\xC3\xA9\xC3\xA9\xC3\xA9"), 2);  // three scalars, six bytes
    // A ratio below one, a NaN or an infinity falls back to 3.0.
    for (double odd : {0.5, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(AIEstimatedTokenCounter(odd).charactersPerToken(), 3.0);
}

TEST_F(AITokenBudgetTest, AdmissionAtTheBoundaryOfTheContext) {
    AITokenBudget budget(std::make_shared<AIEstimatedTokenCounter>(), 0, 0);
    // "abcd" is estimated at 3 and "abc" at 2, so the request needs exactly 5 tokens: a context of
    // 5 admits it and one of 4 does not.
    auto fitting = request("abcd", {AIMessage::user("abc")});
    auto admission = loop.run(budget.admit(fitting, 5));
    EXPECT_EQ(admission, (AITokenAdmission{5, 5}));
    try {
        loop.run(budget.admit(fitting, 4));
        ADD_FAILURE();
    } catch (const AIError& error) {
        EXPECT_EQ(error.code(), "context-limit");
        EXPECT_EQ(error.contextSize(), 4);
        EXPECT_EQ(error.requiredTokens(), 5);
    }
}

TEST_F(AITokenBudgetTest, OverheadReserveAndMissingContext) {
    AITokenBudget budget(std::make_shared<AIEstimatedTokenCounter>(), 100, 20);
    auto empty = request(std::nullopt, {});
    // With no text to count, the requirement is the output reserve of 100 plus the safety margin
    // of 20.
    EXPECT_EQ(loop.run(budget.admit(empty, 120)).requiredTokens, 120);
    auto smallMax = empty;
    // A response maximum below the reserve changes nothing, since the larger of the two is used:
    // 50 still gives 100 + 20 = 120, while 500 gives 500 + 20 = 520.
    smallMax.maximumResponseTokens = 50;
    EXPECT_EQ(loop.run(budget.admit(smallMax, 120)).requiredTokens, 120);
    auto largeMax = empty;
    largeMax.maximumResponseTokens = 500;
    EXPECT_EQ(loop.run(budget.admit(largeMax, 1000)).requiredTokens, 520);
    // A missing, zero or negative context size is refused even for an empty request, and the error
    // carries no numbers.
    for (std::optional<std::int64_t> size :
         {std::optional<std::int64_t>(), std::optional<std::int64_t>(0),
          std::optional<std::int64_t>(-1)}) {
        try {
            loop.run(budget.admit(empty, size));
            ADD_FAILURE();
        } catch (const AIError& error) {
            EXPECT_EQ(error.code(), "context-limit");
            EXPECT_FALSE(error.contextSize());
            EXPECT_FALSE(error.requiredTokens());
        }
    }
    // Negative reserves and margins are raised to zero.
    AITokenBudget negative(std::make_shared<AIEstimatedTokenCounter>(), -5, -7);
    EXPECT_EQ(negative.reservedOutputTokens(), 0);
    EXPECT_EQ(negative.safetyMarginTokens(), 0);
}

TEST_F(AITokenBudgetTest, TextsCountedAndCached) {
    auto counter = std::make_shared<RecordingCounter>();
    AITokenBudget budget(counter, 0, 0);
    AIToolCall call{"id-not-counted", "fn", {{"k", AIToolValue::string("v/w")}}};
    AIJSONSchema schema{{{"type", AIToolValue::string("object")}}};
    auto full = request("sys", {AIMessage::user("hello"), AIMessage::assistant("", {call})});
    full.tools = {AIToolDefinition{"t", "d", schema}};
    full.responseFormat = AIResponseFormat("name", schema);
    auto admission = loop.run(budget.admit(full, 1000));
    // The order is instructions, message text, tool call, tool definition, response schema. A call
    // is counted as its name joined to its arguments, without its id, and a tool as name,
    // description and schema joined. The assistant's empty text and the response format's name are
    // not asked about.
    const std::vector<std::string> expected{"sys", "hello", "fn{\"k\":\"v/w\"}",
                                            "td{\"type\":\"object\"}", "{\"type\":\"object\"}"};
    EXPECT_EQ(counter->asked, expected);
    // The counter charges one token per byte, so the total is 3 + 5 + 13 + 19 + 17 = 57.
    std::int64_t total = 0;
    for (const auto& text : expected) total += static_cast<std::int64_t>(text.size());
    EXPECT_EQ(admission.requiredTokens, total);

    counter->asked.clear();
    loop.run(budget.admit(full, 1000));
    EXPECT_TRUE(counter->asked.empty()) << "a second admission counts nothing again";
    // The reset is made on the copy and observed through the original.
    AITokenBudget copy = budget;
    copy.resetCache();
    loop.run(budget.admit(full, 1000));
    EXPECT_EQ(counter->asked.size(), expected.size()) << "copies share one cache";
}

TEST_F(AITokenBudgetTest, LongTextsBypassTheCacheAndAFullCacheIsEmptied) {
    auto counter = std::make_shared<RecordingCounter>();
    AITokenBudget budget(counter, 0, 0);
    // A text of 65,536 bytes is the longest that is cached: two admissions ask once. One byte more
    // is asked about each time, which brings the total to 1 + 2 = 3.
    auto atLimit = request(std::string(65'536, 'a'), {});
    loop.run(budget.admit(atLimit, 1'000'000));
    loop.run(budget.admit(atLimit, 1'000'000));
    EXPECT_EQ(counter->asked.size(), 1u);
    auto over = request(std::string(65'537, 'a'), {});
    loop.run(budget.admit(over, 1'000'000));
    loop.run(budget.admit(over, 1'000'000));
    EXPECT_EQ(counter->asked.size(), 3u);

    budget.resetCache();
    // 512 different texts fill the cache. The next one empties it and is then stored itself,
    // leaving one entry.
    for (int i = 0; i < 512; ++i)
        loop.run(budget.admit(request("text" + std::to_string(i), {}), 1000));
    EXPECT_EQ(budget.cachedEntryCount(), 512u);
    loop.run(budget.admit(request("one more", {}), 1000));
    EXPECT_EQ(budget.cachedEntryCount(), 1u);
}

TEST_F(AITokenBudgetTest, CounterFailuresNegativeCountsAndOverflow) {
    auto counter = std::make_shared<RecordingCounter>();
    AITokenBudget budget(counter, 0, 0);
    auto some = request("abc", {});
    struct Case {
        std::function<void()> arrange;
        std::string code;
        bool cached;
    };
    // A count of -1 is refused and not cached. The largest integer is a valid count and is cached,
    // but adding the second text's count overflows the sum.
    const Case cases[] = {
        {[&] { counter->fails = true; }, "context-limit", false},
        {[&] { counter->cancels = true; }, "cancelled", false},
        {[&] { counter->fixed = -1; }, "context-limit", false},
        {[&] { counter->fixed = std::numeric_limits<std::int64_t>::max(); }, "context-limit", true},
    };
    for (const auto& c : cases) {
        // Both the cache and the counter start afresh for each case. The counter is assigned in
        // place because the budget holds the same object.
        budget.resetCache();
        *counter = RecordingCounter();
        c.arrange();
        auto big = request("abc", {AIMessage::user("def")});
        try {
            loop.run(budget.admit(big, 100));
            ADD_FAILURE() << c.code;
        } catch (const AIError& error) {
            EXPECT_EQ(error.code(), c.code);
            if (error.code() == "context-limit") {
                // The context size was given and is reported, but no usable total exists, so the
                // required tokens stay empty.
                EXPECT_EQ(error.contextSize(), 100);
                EXPECT_FALSE(error.requiredTokens());
            }
        }
        EXPECT_EQ(budget.cachedEntryCount() > 0, c.cached) << c.code;
    }
    // An overflow of the overhead itself.
    AITokenBudget huge(std::make_shared<AIEstimatedTokenCounter>(),
                       std::numeric_limits<std::int64_t>::max(), 1);
    EXPECT_EQ(failureCode([&] { loop.run(huge.admit(request(std::nullopt, {}), 100)); }),
              "context-limit");
}

TEST_F(AITokenBudgetTest, TheToolCallCheckComesFirst) {
    auto counter = std::make_shared<RecordingCounter>();
    AITokenBudget budget(counter, 0, 0);
    // The blank tool name must be reported although the missing context size would also refuse the
    // request. The counter is not asked even about the valid texts "x" and "a", so the check runs
    // before any counting.
    auto bad =
        request("x", {AIMessage::user("a"), AIMessage::assistant("", {AIToolCall{"id", " ", {}}})});
    EXPECT_EQ(failureCode([&] { loop.run(budget.admit(bad, std::nullopt)); }),
              "provider.bad-request");
    EXPECT_TRUE(counter->asked.empty());
}
