// The own model file or the pinned installer behind the controller.
#include "OmbryLibrary/ai/LocalModelInstallation.h"

#include <utility>

#include "OmbryLibrary/ai/localmodel/MLXCommandModel.h"
#include "platform/local_runtime/GgufFileCheck.h"
#include "platform/local_runtime/loader/LocalRuntimeModule.h"

namespace OmbryLibrary {

// Answers the controller's questions about the model from two sources, the person's own file and
// the installer. Where either could serve, the own file is asked first. Every answer about the own
// file goes through checkOwnFile, which asks for the path again on each call and remembers only
// the last verdict, so a changed path takes effect at the next question. Removal and download
// questions concern the installer alone.
LocalModelInstallation::LocalModelInstallation(LocalModelInstaller installer, OwnFile ownFile)
    : installer_(std::move(installer)), ownFile_(std::move(ownFile)) {}

LocalModelInstallation::Verdict LocalModelInstallation::checkOwnFile() const {
    auto file = ownFile_ ? ownFile_() : std::nullopt;
    // With no path set, both fields stay empty, so callers can tell an unset file from an unusable
    // one.
    if (!file) return {};
    const std::string named = file->string() + ": ";
    std::error_code error;
    const auto size = std::filesystem::file_size(*file, error);
    if (error) return {std::nullopt, named + missingFile};
    const auto modified = std::filesystem::last_write_time(*file, error);
    if (error) return {std::nullopt, named + missingFile};
    // The outer optional says whether the remembered check still applies, the inner one holds its
    // problem. A hit on a usable file is therefore a filled outer optional around an empty inner
    // one.
    auto known = checked_.withLock([&](const std::optional<Checked>& last) {
        return last && last->file == *file && last->size == size && last->modified == modified
                   ? std::optional<std::optional<std::string>>(last->problem)
                   : std::nullopt;
    });
    // The check runs outside the lock, so two threads may check the same file at once, and the
    // later result stays. Failures are remembered too, until path, size or modification time
    // differs.
    if (!known) {
        std::optional<std::string> problem;
        try {
            OmbryLocalLM::GgufFileCheck::check(*file);
        } catch (const std::exception& failure) {
            problem = named + failure.what();
        }
        checked_.withLock([&](std::optional<Checked>& last) {
            last = Checked{*file, size, modified, problem};
        });
        known = problem;
    }
    if (*known) return {std::nullopt, **known};
    return {std::move(file), std::nullopt};
}

std::optional<std::filesystem::path> LocalModelInstallation::usableOwnFile() const {
    return checkOwnFile().file;
}

std::optional<std::string> LocalModelInstallation::ownFileProblem() const {
    return checkOwnFile().problem;
}

std::optional<std::string> LocalModelInstallation::runtimeProblem() const {
    return OmbryLocalLM::LocalRuntimeModule::problem();
}

bool LocalModelInstallation::canDownload() const {
    return installer_.spec().isPinned();
}

bool LocalModelInstallation::hasRemovableModel() const {
    // Unlike isInstalled, this leaves out the own file, because remove() only acts on the
    // installer.
    return installer_.isInstalled();
}

std::optional<std::filesystem::path> LocalModelInstallation::modelFile() const {
    if (auto own = usableOwnFile()) return own;
    if (installer_.isInstalled()) return installer_.modelFile();
    return std::nullopt;
}

bool LocalModelInstallation::isInstalled() const {
    return usableOwnFile() || installer_.isInstalled();
}

OmbryAsync::Awaitable<void> LocalModelInstallation::install(
    std::function<void(const LocalModelInstaller::Progress&)> progress) {
    if (usableOwnFile()) co_return;
    auto installing = installer_.install(std::move(progress));
    co_await std::move(installing);
}

void LocalModelInstallation::remove() const {
    installer_.remove();
}

std::shared_ptr<VarekAICore::AITextModel> LocalModelInstallation::makeModel() const {
    return std::make_shared<MLXCommandModel>(installer_, usableOwnFile());
}

}  // namespace OmbryLibrary
