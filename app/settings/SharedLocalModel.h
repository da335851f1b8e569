// The application's one local model: the pinned model's installer in the models folder and the
// person's own model file from the configuration (the installation, made with it), and the
// controller over it (made on first use: the panes' ghost text, the AI actions, the local model
// panel), whose setting is read from the user defaults and written through the configuration
// file, and whose work resumes on the main thread through the Qt event loop. The composition root
// owns it and hands it out; the system model serves from the same file. The installation and the
// controller may outlive it (the panes and the system model share them): from then on they read
// no own file and write no setting.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "OmbryLibrary/ai/LocalModelController.h"
#include "OmbryLibrary/ai/LocalModelInstallation.h"

namespace Ombry {

class AppConfiguration;

class SharedLocalModel final {
  public:
    // On the configuration it reads the own model file from and writes the setting through, which
    // outlives it.
    explicit SharedLocalModel(AppConfiguration& configuration);
    ~SharedLocalModel();
    SharedLocalModel(const SharedLocalModel&) = delete;
    SharedLocalModel& operator=(const SharedLocalModel&) = delete;

    // The model on disk: the person's own file or the pinned installer's.
    const std::shared_ptr<OmbryLibrary::LocalModelInstallation>& installation() const {
        return installation_;
    }
    // Made at the first call, on the main thread.
    const std::shared_ptr<OmbryLibrary::LocalModelController>& controller();

  private:
    // The configuration until this goes; the installation and the controller hold it, and the
    // installation may be asked off the main thread.
    std::shared_ptr<std::atomic<AppConfiguration*>> configuration_;
    std::shared_ptr<OmbryLibrary::LocalModelInstallation> installation_;
    std::shared_ptr<OmbryLibrary::LocalModelController> controller_;
};

// Writes prediction.local_model_file through the configuration's file, alerting on failure.
std::function<void(const std::string& path)> localModelFileWriter(AppConfiguration& configuration);
// Makes the system model answer from the local runtime over the installation's model file:
// available once a file is present and loaded, "model not ready" before.
void installSystemLanguageModel(const SharedLocalModel& model);

}  // namespace Ombry
