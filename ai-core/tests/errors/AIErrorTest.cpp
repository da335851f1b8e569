/*
 * Pins the visible behaviour of the AI error values: the text code each yields, which details
 * count in equality and hashing, and how exceptions from other layers are turned into these
 * errors. The first two tests run tables of inputs and expected codes, then check properties that
 * a table row cannot express. The last test covers reasons for unavailability, split into
 * transient and lasting ones, and the availability value that wraps such a reason.
 */
#include <gtest/gtest.h>

#include <asio/error.hpp>
#include <asio/system_error.hpp>

#include "ai-core/errors/AIError.h"
#include "platform/async/Async.h"

using namespace VarekAICore;
using namespace std::chrono_literals;

TEST(AIErrorTest, CodesTextAndEqualityFollowTheFirstDetail) {
    struct Case {
        AIError error;
        std::string code;
    };
    // A code names the kind and, for some kinds, adds a dot and the first detail: {"too-long", 5}
    // gives "output-rejected.too-long" and leaves out the 5. An empty reason still keeps its dot.
    const Case cases[] = {
        {AIError::timeout(), "timeout"},
        {AIError::unavailable(AIUnavailability::modelNotReady), "unavailable.model-not-ready"},
        {AIError::provider(AIProviderErrorCategory::unknown), "provider.unknown"},
        {AIError::outputRejected({"too-long", 5}), "output-rejected.too-long"},
        {AIError::unavailable(AIUnavailability("")), "unavailable."},
        {AIError::contextLimit(4096, 5000), "context-limit"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.code(), c.code);
        EXPECT_EQ(c.error.description(), "AIError(" + c.code + ")");
    }
    // Token counts take no part in equality, so code that must tell two context limits apart has
    // to read requiredTokens() itself.
    EXPECT_EQ(AIError::contextLimit(4096, 5000), AIError::contextLimit(std::nullopt, std::nullopt));
    EXPECT_EQ(AIError::contextLimit(4096, 5000).requiredTokens(), 5000);
    EXPECT_FALSE(AIError::contextLimit(std::nullopt, std::nullopt).requiredTokens());
    EXPECT_NE(AIError::unavailable(AIUnavailability::modelNotReady),
              AIError::unavailable(AIUnavailability::systemNotReady));
    auto now = std::chrono::system_clock::now();
    EXPECT_EQ(AIError::rateLimited(now), AIError::rateLimited(now + 1h));
    // The limits 1 and 2 must not reach the hash, just as they are absent from the code.
    EXPECT_EQ(std::hash<AIError>()(AIError::outputRejected({"x", 1})),
              std::hash<AIError>()(AIError::outputRejected({"x", 2})));
    EXPECT_FALSE(AIError::timeout().contextSize());
    // Comparing addresses requires busy() to hand out a reference to one lasting object, not a new
    // value per call.
    EXPECT_EQ(&AIError::busy(), &AIError::busy());
}

TEST(AIErrorTest, NormalizingMapsForeignFailures) {
    struct Case {
        std::exception_ptr failure;
        std::string code;
    };
    // Cancellation arrives as three unrelated exception types and must end as one code. The thrown
    // int stands for failures that do not derive from std::exception, which a handler for that
    // base class would miss.
    const Case cases[] = {
        {std::make_exception_ptr(OmbryAsync::CancellationError()), "cancelled"},
        {std::make_exception_ptr(asio::system_error(asio::error::operation_aborted)), "cancelled"},
        {std::make_exception_ptr(URLLoadingError(URLLoadingError::Code::cancelled)), "cancelled"},
        {std::make_exception_ptr(URLLoadingError(URLLoadingError::Code::timedOut)), "timeout"},
        {std::make_exception_ptr(URLLoadingError(URLLoadingError::Code::other)),
         "provider.network"},
        {std::make_exception_ptr(std::runtime_error("anything")), "provider.unknown"},
        {std::make_exception_ptr(42), "provider.unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(AIError::normalizing(c.failure).code(), c.code);
    AIError rejected = AIError::outputRejected({"too-long", 80});
    AIError kept = AIError::normalizing(std::make_exception_ptr(rejected));
    ASSERT_TRUE(kept.validationFailure());
    // The limit is read directly because comparing codes would not reveal that normalizing had
    // lost it.
    EXPECT_EQ(kept.validationFailure()->limit, 80);
}

TEST(AIErrorTest, UnavailabilityAndAvailability) {
    for (const auto& reason : {AIUnavailability::modelNotReady, AIUnavailability::systemNotReady,
                               AIUnavailability::networkRequired, AIUnavailability::quotaExhausted})
        EXPECT_TRUE(reason.isTransient()) << reason.rawValue;
    // A reason built from unfamiliar text counts as lasting, so callers do not keep retrying on
    // it.
    for (const auto& reason : {AIUnavailability::osTooOld, AIUnavailability::notConfigured,
                               AIUnavailability("stored-elsewhere")})
        EXPECT_FALSE(reason.isTransient()) << reason.rawValue;
    EXPECT_TRUE(AIAvailability::available().isAvailable());
    EXPECT_FALSE(AIAvailability::unavailable(AIUnavailability::osTooOld).isAvailable());
    EXPECT_EQ(AIAvailability::unavailable(AIUnavailability::osTooOld),
              AIAvailability::unavailable(AIUnavailability("os-too-old")));
    EXPECT_NE(AIAvailability::unavailable(AIUnavailability::osTooOld), AIAvailability::available());
}
