/*
 * Checks the rules by which AppleSessionCache keeps a session between two turns of a conversation.
 * A check-in stores the session with a key and the history as it stands after the response; a
 * later take must present the same conversation, key and history, and removes the entry. The tests
 * also cover turns that are not stored, prewarmed sessions, eviction at the capacity limit and use
 * from several threads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ai-on-device/lifetime/AppleSessionCache.h"
#include "platform/async/ManualRunLoop.h"
#include "platform/foundation_models/ScriptedLanguageModelBackend.h"

using namespace VarekAIFoundationModels;
using OmbryFoundationModels::LanguageModelSession;
using OmbryFoundationModels::ScriptedLanguageModelBackend;
using OmbryFoundationModels::SystemLanguageModel;
using VarekAICore::AIMessage;
using VarekAICore::AIModelResponse;

namespace {

struct SessionCacheTest : ::testing::Test {
    std::shared_ptr<ScriptedLanguageModelBackend> backend =
        std::make_shared<ScriptedLanguageModelBackend>();
    std::shared_ptr<SystemLanguageModel> model = std::make_shared<SystemLanguageModel>(backend);
    AppleSessionCache cache;

    // Each call makes a distinct object, so tests can tell by pointer which session the cache
    // kept.
    std::shared_ptr<LanguageModelSession> newSession() {
        return std::make_shared<LanguageModelSession>(
            model, std::vector<std::shared_ptr<OmbryFoundationModels::Tool>>{}, std::nullopt);
    }
    // A cacheable turn with the fixed key, the user message hi and no tools. The history is what
    // came before hi, so a matching take must also include hi and the answer.
    AppleSessionCache::CheckIn turn(std::string conversation,
                                    std::shared_ptr<LanguageModelSession> session,
                                    std::vector<AIMessage> history = {}) {
        return {std::move(conversation),
                "key",
                std::move(history),
                AIMessage::user("hi"),
                std::move(session),
                nullptr,
                true};
    }
    static AIModelResponse answer(std::string text) {
        AIModelResponse response;
        response.text = std::move(text);
        return response;
    }
};

}  // namespace

TEST_F(SessionCacheTest, ACheckedInTurnIsTakenBackWithItsGrownHistory) {
    auto session = newSession();
    auto response = answer("hello");
    // Messages exchanged inside the session belong to the stored history, between the prompt and
    // the final answer: one earlier message, hi, two tool messages and hello make five.
    response.inSessionToolMessages = {AIMessage::assistant("", {}), AIMessage::user("tool out")};
    cache.checkIn(turn("a", session, {AIMessage::user("earlier")}), response);
    const std::vector<AIMessage> history{AIMessage::user("earlier"), AIMessage::user("hi"),
                                         AIMessage::assistant("", {}), AIMessage::user("tool out"),
                                         AIMessage::assistant("hello", {})};
    auto taken = cache.take("a", "key", history);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->session, session);
    // Taking hands the session over, so two callers cannot get the same one. It has to be checked
    // in again after the turn.
    EXPECT_FALSE(cache.contains("a"));
    EXPECT_TRUE(cache.order().empty());
}

TEST_F(SessionCacheTest, MissesOnKeyHistoryOrARespondingSessionLeaveTheEntry) {
    auto session = newSession();
    cache.checkIn(turn("a", session), answer("x"));
    const std::vector<AIMessage> history{AIMessage::user("hi"), AIMessage::assistant("x", {})};
    // Same length and roles, one changed text: the contents are compared, not just the number of
    // messages.
    auto differing = history;
    differing[1].content = "y";
    EXPECT_FALSE(cache.take("a", "other key", history));
    EXPECT_FALSE(cache.take("a", "key", differing));
    EXPECT_FALSE(cache.take("a", "key", {}));
    EXPECT_FALSE(cache.take("b", "key", history));
    EXPECT_TRUE(cache.contains("a"));

    // A session held responding by the backend is not handed out.
    auto hold = OmbryAsync::OneShot<bool>::make();
    ScriptedLanguageModelBackend::Turn scripted;
    scripted.text = "late";
    // Keeps the response open until the hold is resolved, so the session is still responding when
    // the take is tried.
    scripted.hold = hold;
    backend->addTurn(scripted);
    OmbryAsync::ManualRunLoop loop;
    auto responding = loop.start(session->respond("q"));
    ASSERT_TRUE(session->isResponding());
    EXPECT_FALSE(cache.take("a", "key", history));
    EXPECT_TRUE(cache.contains("a"));
    hold->resolve(true);
    loop.settle();
    ASSERT_TRUE(responding.isDone());
    // The same take works once the response has ended, so the earlier misses neither removed nor
    // altered the entry.
    EXPECT_TRUE(cache.take("a", "key", history));
}

TEST_F(SessionCacheTest, CheckInRulesSkipUncacheableTurnsAndTurnsEndingWithToolCalls) {
    auto uncacheable = turn("a", newSession());
    uncacheable.cacheable = false;
    cache.checkIn(uncacheable, answer("x"));
    EXPECT_FALSE(cache.contains("a"));
    auto withCalls = answer("");
    // A turn that ends with tool calls is not finished, so its session is not stored even though
    // the turn is marked cacheable.
    withCalls.toolCalls.push_back(VarekAICore::AIToolCall{"id", "tool", {}});
    cache.checkIn(turn("a", newSession()), withCalls);
    EXPECT_FALSE(cache.contains("a"));
}

TEST_F(SessionCacheTest, TheLeastRecentlyStoredSessionIsEvictedAndACheckInMovesToTheEnd) {
    // Four entries fill the cache. Checking a in again replaces its entry and moves it to the end
    // without evicting another.
    for (const char* id : {"a", "b", "c", "d"}) cache.checkIn(turn(id, newSession()), answer(id));
    cache.checkIn(turn("a", newSession()), answer("again"));
    EXPECT_EQ(cache.order(), (std::vector<std::string>{"b", "c", "d", "a"}));
    // A prewarmed session counts towards the limit as well: e is the fifth entry, and b, now the
    // oldest, has to go.
    cache.insertIfAbsent("e", "key", newSession());
    EXPECT_EQ(cache.order(), (std::vector<std::string>{"c", "d", "a", "e"}));
    EXPECT_FALSE(cache.contains("b"));
    cache.remove("d");
    EXPECT_EQ(cache.order(), (std::vector<std::string>{"c", "a", "e"}));
}

TEST_F(SessionCacheTest, PrewarmingKeepsAnExistingIdleSession) {
    auto existing = newSession();
    cache.checkIn(turn("a", existing), answer("x"));
    // The key differs from the stored one, yet nothing is replaced: the conversation decides
    // whether an entry is present. Otherwise prewarming would throw away a session that holds real
    // history.
    cache.insertIfAbsent("a", "\x03", newSession());
    const std::vector<AIMessage> history{AIMessage::user("hi"), AIMessage::assistant("x", {})};
    auto taken = cache.take("a", "key", history);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->session, existing);
    auto prewarmed = newSession();
    cache.insertIfAbsent("b", "\x03", prewarmed);
    // A prewarmed session has seen no messages, so it is matched by an empty history.
    auto fresh = cache.take("b", "\x03", {});
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->session, prewarmed);
    EXPECT_FALSE(fresh->tools);
}

// Check-ins, takes and removals from several threads; run under ThreadSanitizer.
TEST_F(SessionCacheTest, ConcurrentUseKeepsTheLimitAndTheOrderConsistent) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Seven conversations compete for a smaller number of places, so evictions mix
                // with takes and removals. The shift by thread lets different operations meet on
                // the same conversation.
                const std::string id = "c" + std::to_string((i + t) % 7);
                switch (i % 4) {
                    case 0:
                        cache.checkIn(turn(id, newSession()), answer("x"));
                        break;
                    case 1:
                        // May hit or miss depending on timing, so the result is ignored; what
                        // counts is the state afterwards.
                        cache.take(id, "key",
                                   {AIMessage::user("hi"), AIMessage::assistant("x", {})});
                        break;
                    case 2:
                        cache.insertIfAbsent(id, "key", newSession());
                        break;
                    default:
                        cache.remove(id);
                }
            }
        });
    }
    // Join first: the order and the entries are read in separate calls, so they can be compared
    // only when no thread is changing the cache.
    for (auto& thread : threads) thread.join();
    const auto order = cache.order();
    EXPECT_LE(order.size(), AppleSessionCache::capacity);
    // An id left in the order without an entry would mean that a removal or an eviction updated
    // just one of the two.
    for (const auto& id : order) EXPECT_TRUE(cache.contains(id));
}
