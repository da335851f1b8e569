// The local model on disk as the controller sees it: the person's own GGUF file when the setting
// names a readable one (ready without any download), otherwise the pinned model's installer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "OmbryLibrary/ai/LocalModelController.h"
#include "OmbryLibrary/ai/localmodel/LocalModelInstaller.h"
#include "common/Locked.h"

namespace OmbryLibrary {

class LocalModelInstallation final : public LocalModelController::Installation {
  public:
    using OwnFile = std::function<std::optional<std::filesystem::path>()>;
    static constexpr const char* missingFile = "There is no readable file at this path.";

    LocalModelInstallation(LocalModelInstaller installer, OwnFile ownFile);

    // The own file, when the setting names one that passes the structural check.
    std::optional<std::filesystem::path> usableOwnFile() const override;
    // The file a model would load now: the usable own file, else the installed pinned model.
    std::optional<std::filesystem::path> modelFile() const;

    bool isInstalled() const override;
    bool canDownload() const override;
    bool hasRemovableModel() const override;
    // The runtime's reason when the named file is damaged, or that there is none at the path.
    std::optional<std::string> ownFileProblem() const override;
    // The runtime module's reason, from the module beside the program.
    std::optional<std::string> runtimeProblem() const override;
    OmbryAsync::Awaitable<void> install(
        std::function<void(const LocalModelInstaller::Progress&)> progress) override;
    void remove() const override;
    std::shared_ptr<VarekAICore::AITextModel> makeModel() const override;

  private:
    struct Verdict {
        std::optional<std::filesystem::path> file;  // set only when usable
        std::optional<std::string> problem;
    };
    Verdict checkOwnFile() const;

    // The last file checked, by path, size and modification time: the structural check reads
    // the whole header (vocabulary included), too slow for every keystroke's state refresh.
    struct Checked {
        std::filesystem::path file;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::optional<std::string> problem;  // none when usable
    };

    LocalModelInstaller installer_;
    OwnFile ownFile_;
    mutable OmbryCommon::Locked<std::optional<Checked>> checked_;
};

}  // namespace OmbryLibrary
