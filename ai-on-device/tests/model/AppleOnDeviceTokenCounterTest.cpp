/*
 * Checks that counting an empty text gives zero without reaching the platform, while other text is
 * handed to it and its failure reaches the caller. One counter sits on a backend whose count
 * throws, a second on the scripted backend, and a manual run loop drives each awaitable to its
 * result.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ai-on-device/model/AppleOnDeviceTokenCounter.h"
#include "platform/async/ManualRunLoop.h"
#include "platform/foundation_models/ScriptedLanguageModelBackend.h"

using namespace VarekAIFoundationModels;
using OmbryFoundationModels::ScriptedLanguageModelBackend;
using OmbryFoundationModels::SystemLanguageModel;

namespace {

// Fails every count, so a test sees whether the platform was asked.
class FailingCountBackend final : public OmbryFoundationModels::LanguageModelBackend {
  public:
    OmbryFoundationModels::ModelAvailability availability() override { return {}; }
    bool supportsLanguage(std::string_view) const override { return true; }
    std::optional<std::int64_t> contextSize() const override { return std::nullopt; }
    OmbryAsync::Awaitable<OmbryFoundationModels::LanguageModelReply> respond(
        OmbryFoundationModels::LanguageModelRequest) override {
        throw std::logic_error("not used");
    }
    // The body has no co_await, so this is a plain function and the exception leaves the call
    // itself, before any awaitable exists.
    OmbryAsync::Awaitable<std::int64_t> tokenCount(std::string) override {
        throw std::runtime_error("platform count failed");
    }
};

}  // namespace

TEST(AppleOnDeviceTokenCounterTest, EmptyTextCountsZeroWithoutThePlatformOtherTextIsAskedOf) {
    OmbryAsync::ManualRunLoop loop;
    AppleOnDeviceTokenCounter failing(
        std::make_shared<SystemLanguageModel>(std::make_shared<FailingCountBackend>()));
    EXPECT_EQ(loop.run(failing.count("")), 0);
    EXPECT_THROW(loop.run(failing.count("a")), std::runtime_error);

    AppleOnDeviceTokenCounter scripted(
        std::make_shared<SystemLanguageModel>(std::make_shared<ScriptedLanguageModelBackend>()));
    // The scripted backend counts one token per four bytes, rounded up.
    EXPECT_EQ(loop.run(scripted.count("hello")), 2);
}
