// The application's system model answers from the local runtime over the person's own model
// file: not ready while no file is set, available once the configured file has loaded, and not
// ready again when the setting names something that is no model.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>

#include "app/settings/SharedLocalModel.h"
#include "app/settings/AppConfiguration.h"
#include "app/tests/support/QtApp.h"
#include "platform/foundation_models/SystemLanguageModel.h"
#include "platform/local_lm/ProcessorSupport.h"

namespace Ombry {
namespace {

using namespace std::chrono_literals;
using OmbryFoundationModels::ModelAvailability;
using OmbryFoundationModels::SystemLanguageModel;
using Testing::spinUntil;

void setOwnModelFile(const std::string& path) {
    AppConfiguration::shared().setValue(OmbryLibrary::ConfigurationValue::text(path),
                                        OmbryLibrary::ConfigurationKey::predictionLocalModelFile,
                                        false);
}

TEST(SystemLanguageModelWiring, TheOwnModelFileServesTheSystemModel) {
    if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
    Testing::qtApp();
    // The application's settings file, in the test's private configuration folder.
    const auto settings = std::filesystem::path(std::getenv("OMBRY_CONFIG"));
    const auto folder = settings.parent_path();
    std::ofstream(settings) << "";
    // The system model and the setting are the process's: the next test finds neither.
    struct PutBack {
        ~PutBack() {
            SystemLanguageModel::setDefaultBackend(nullptr);
            setOwnModelFile("");
        }
    } putBack;
    const SharedLocalModel model;
    installSystemLanguageModel(model);
    const auto notReady =
        ModelAvailability::unavailable(ModelAvailability::UnavailableReason::modelNotReady);
    EXPECT_EQ(SystemLanguageModel::defaultModel()->availability(), notReady);

    // A file that is no model is never loaded.
    const auto garbage = folder / "garbage.gguf";
    std::ofstream(garbage) << "not a model at all";
    setOwnModelFile(garbage.string());
    EXPECT_EQ(SystemLanguageModel::defaultModel()->availability(), notReady);

    setOwnModelFile(OMBRY_TINY_MODEL);
    EXPECT_TRUE(spinUntil([] { return SystemLanguageModel::defaultModel()->isAvailable(); }, 60s))
        << AppConfiguration::shared().errorMessage().value_or("");
}

}  // namespace
}  // namespace Ombry
