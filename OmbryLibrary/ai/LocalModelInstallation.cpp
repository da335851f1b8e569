// The own model file or the pinned installer behind the controller.
#include "OmbryLibrary/ai/LocalModelInstallation.h"

#include <utility>

#include "OmbryLibrary/ai/localmodel/MLXCommandModel.h"
#include "platform/local_lm/GgufFileCheck.h"

namespace OmbryLibrary {

LocalModelInstallation::LocalModelInstallation(LocalModelInstaller installer, OwnFile ownFile)
    : installer_(std::move(installer)), ownFile_(std::move(ownFile)) {}

std::optional<std::filesystem::path> LocalModelInstallation::usableOwnFile() const {
    auto file = ownFile_ ? ownFile_() : std::nullopt;
    if (!file) return std::nullopt;
    std::error_code error;
    const auto size = std::filesystem::file_size(*file, error);
    if (error) return std::nullopt;
    const auto modified = std::filesystem::last_write_time(*file, error);
    if (error) return std::nullopt;
    const auto known = checked_.withLock([&](const std::optional<Checked>& last) {
        return last && last->file == *file && last->size == size && last->modified == modified
                   ? std::optional<bool>(last->usable)
                   : std::nullopt;
    });
    bool usable = known.value_or(false);
    if (!known) {
        try {
            OmbryLocalLM::GgufFileCheck::check(*file);
            usable = true;
        } catch (...) {
            usable = false;
        }
        checked_.withLock([&](std::optional<Checked>& last) {
            last = Checked{*file, size, modified, usable};
        });
    }
    if (!usable) return std::nullopt;
    return file;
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
