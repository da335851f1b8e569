// The shared local model controller's wiring into the application.
#include "app/settings/SharedLocalModel.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "OmbryLibrary/ai/LocalModelInstallation.h"
#include "OmbryLibrary/ai/localmodel/LocalModelFileSetting.h"
#include "OmbryLibrary/ai/localmodel/URLSessionModelFetcher.h"
#include "app/profile/AppDefaults.h"
#include "app/settings/AppConfiguration.h"
#include "platform/foundation_models/LocalLanguageModelBackend.h"
#include "platform/foundation_models/SystemLanguageModel.h"

namespace Ombry {

namespace {

// The installation's callback shares ownership of the atomic pointer, so it can still be asked
// after the SharedLocalModel has gone.
std::shared_ptr<OmbryLibrary::LocalModelInstallation> applicationInstallation(
    std::shared_ptr<std::atomic<AppConfiguration*>> configuration) {
    OmbryLibrary::LocalModelInstaller installer(
        OmbryLibrary::LocalModelSpec::pinned(), OmbryLibrary::LocalModelInstaller::defaultRoot(),
        std::make_shared<OmbryLibrary::URLSessionModelFetcher>());
    // What an installation killed with the program left behind goes before any new one.
    installer.sweepStaging();
    return std::make_shared<OmbryLibrary::LocalModelInstallation>(
        std::move(installer),
        [configuration = std::move(configuration)]() -> std::optional<std::filesystem::path> {
            // Loaded at each call, not once: after the destructor has stored null, the answer is
            // that there is no own file.
            if (const AppConfiguration* settings = configuration->load())
                return OmbryLibrary::ownModelFile(settings->values());
            return std::nullopt;
        });
}

}  // namespace

// Members are initialised in declaration order, so configuration_ must stay declared before
// installation_, which is built from it.
SharedLocalModel::SharedLocalModel(AppConfiguration& configuration)
    : configuration_(std::make_shared<std::atomic<AppConfiguration*>>(&configuration)),
      installation_(applicationInstallation(configuration_)) {}

SharedLocalModel::~SharedLocalModel() {
    // Releasing the shared pointer would not be enough, since the installation and the controller
    // hold the same atomic. Storing null is what tells them that the configuration can no longer
    // be used.
    configuration_->store(nullptr);
}

void installSystemLanguageModel(const SharedLocalModel& model) {
    // The callback holds the installation, not the SharedLocalModel, and asks for the file
    // whenever it is run, so a file that arrives later can be found.
    OmbryFoundationModels::SystemLanguageModel::setDefaultBackend(
        OmbryFoundationModels::LocalLanguageModelBackend::make(
            [installation = model.installation()] { return installation->modelFile(); }));
}

const std::shared_ptr<OmbryLibrary::LocalModelController>& SharedLocalModel::controller() {
    // The check takes no lock, which is why calls belong on one thread.
    if (!controller_) {
        OmbryLibrary::LocalModelController::Setting setting{
            [] { return AppDefaults::shared().boolean("prediction.localModel").value_or(false); },
            [configuration = configuration_](bool on) {
                // Once the owner has gone, a change of the setting is dropped.
                if (AppConfiguration* settings = configuration->load())
                    settings->setValue(OmbryLibrary::ConfigurationValue::boolean(on),
                                       OmbryLibrary::ConfigurationKey::predictionLocalModel, true);
            }};
        auto post = [](std::function<void()> work) {
            QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
        };
        controller_ = OmbryLibrary::LocalModelController::make(installation_, std::move(setting),
                                                               std::move(post));
    }
    return controller_;
}

std::function<void(const std::string& path)> localModelFileWriter(AppConfiguration& configuration) {
    // Holds a plain reference, unlike the controller's setting above: the configuration must
    // outlive the returned function.
    return [&configuration](const std::string& path) {
        configuration.setValue(OmbryLibrary::ConfigurationValue::text(path),
                               OmbryLibrary::ConfigurationKey::predictionLocalModelFile, true);
    };
}

}  // namespace Ombry
