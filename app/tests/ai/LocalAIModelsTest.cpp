// The application's models over a local model controller: the pane's requests are made on the
// main thread and awaited on a task, and the controller's state stays on the main thread.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "OmbryLibrary/ai/LocalModelController.h"
#include "OmbryLibrary/tests/support/RunOnWorker.h"
#include "app/ai/LocalAIModels.h"
#include "platform/async/ManualRunLoop.h"

namespace Ombry {
namespace {

using Backend = OmbryLibrary::CommandModelBackend;
using OmbryLibrary::Testing::runOnWorker;

// A model that answers every request with its prompt.
struct EchoModel final : VarekAICore::AITextModel {
    VarekAICore::AIProviderDescriptor descriptor() const override {
        return VarekAICore::AIProviderDescriptor::appleOnDevice({});
    }
    bool streamsIncrementally() const override { return false; }
    OmbryAsync::Awaitable<VarekAICore::AIAvailability> availability(icu::Locale) override {
        co_return VarekAICore::AIAvailability::available();
    }
    OmbryAsync::Awaitable<VarekAICore::AIModelResponse> generate(
        VarekAICore::AIGenerationRequest request) override {
        VarekAICore::AIModelResponse response;
        response.text = "reply to " + request.messages.at(0).content;
        co_return response;
    }
};

// A model on disk that is always there.
struct InstalledModel final : OmbryLibrary::LocalModelController::Installation {
    bool isInstalled() const override { return true; }
    OmbryAsync::Awaitable<void> install(
        std::function<void(const OmbryLibrary::LocalModelInstaller::Progress&)>) override {
        co_return;
    }
    void remove() const override {}
    std::shared_ptr<VarekAICore::AITextModel> makeModel() const override {
        return std::make_shared<EchoModel>();
    }
};

TEST(LocalAIModelsTest, LocalRequestsAwaitedOnAWorkerChangeTheControllerOnTheCallingThread) {
    OmbryAsync::ManualRunLoop loop;  // the model's warm-up runs here
    auto controller = OmbryLibrary::LocalModelController::make(
        std::make_shared<InstalledModel>(), {[] { return true; }, [](bool) {}},
        [](std::function<void()>) {});
    std::vector<std::thread::id> changedOn;
    controller->onChange = [&] { changedOn.push_back(std::this_thread::get_id()); };
    const LocalAIModels models = LocalAIModels::over(controller);

    auto asking = models.text(Backend::mlx, "ombry.summarize", "summarize", "the output", 300);
    EXPECT_EQ(runOnWorker(std::move(asking)), "reply to the output");
    auto explaining = models.explanation("the error", Backend::mlx);
    const auto explanation = runOnWorker(std::move(explaining));
    ASSERT_TRUE(explanation);
    EXPECT_EQ(explanation->cause, "reply to the error");
    EXPECT_EQ(changedOn, std::vector<std::thread::id>(2, std::this_thread::get_id()));

    loop.runAndWait(controller->warmedUp());
}

}  // namespace
}  // namespace Ombry
