// Puts the pinned local model on disk, tells whether it is there, and removes it. It writes only
// into a models folder private to the user, only with room to spare, assembles the download in a
// staging folder, checks every file's size and digest, and makes the model visible with one rename
// at the end, marked by a marker file.
// One installation at a time per models folder, across processes: an installation holds an
// exclusive lock on a file beside the staging folder for as long as it runs, and deletes it at
// its end. Each fetched file's record in the network ledger ends with the installation: in use
// only when the model was installed, refused with the reason otherwise.
// Invariant: modelDirectory holds the marker only if every listed file in it passed verification
// in the installation that wrote it; the staging folder belongs to the lock's holder alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/ai/localmodel/LocalModelSpec.h"
#include "OmbryLibrary/ai/localmodel/ModelFileFetcher.h"
#include "platform/async/Async.h"

namespace OmbryLibrary {

class LocalModelInstaller {
  public:
    struct Progress {
        std::int64_t receivedBytes = 0;
        std::int64_t totalBytes = 0;
        std::string file;
        bool operator==(const Progress&) const = default;
        // receivedBytes / totalBytes, at most 1; 0 when totalBytes is 0 or less.
        double fraction() const;
    };

    // The available bytes of the volume holding a folder; absent when it cannot be read.
    using SpaceQuery = std::function<std::optional<std::int64_t>(const std::filesystem::path&)>;

    static constexpr const char* markerName = ".ombry-verified";
    static constexpr const char* stagingSuffix = ".partial";
    static constexpr const char* lockSuffix = ".lock";
    static constexpr std::int64_t spaceMargin = 536870912;  // 512 MiB beyond the model's size
    static constexpr std::size_t hashChunkBytes = 1048576;

    // fetcher: shared by copies of the installer. space: statvfs of the folder when not given.
    LocalModelInstaller(LocalModelSpec spec, std::filesystem::path root,
                        std::shared_ptr<ModelFileFetcher> fetcher, SpaceQuery space = {});

    // $XDG_DATA_HOME/ombry/Models (home/.local/share when the variable is unset or relative).
    static std::filesystem::path defaultRoot();
    // The available bytes for an unprivileged user (statvfs f_bavail), absent when unreadable.
    static std::optional<std::int64_t> availableSpace(const std::filesystem::path& folder);

    const LocalModelSpec& spec() const { return spec_; }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path modelDirectory() const;
    std::filesystem::path stagingDirectory() const;
    // The file whose lock an installation holds.
    std::filesystem::path lockFile() const;
    // The GGUF file of the spec in modelDirectory (whether or not it is installed).
    std::filesystem::path modelFile() const;

    // The marker and every listed file exist in modelDirectory (content is not read).
    bool isInstalled() const;

    // Installs the model; returns at once when already installed. Fails with LocalModelError
    // (unpinned, unsafeDirectory, busy, insufficientSpace, http, size, integrity, diskFull),
    // ModelDownloadError,
    // OmbryAsync::CancellationError or std::filesystem::filesystem_error. Every failure after the
    // staging folder was made removes it.
    OmbryAsync::Awaitable<void> install(std::function<void(const Progress&)> progress);

    // Deletes a staging folder left by an installation that ended without cleaning up (a crash or
    // a killed process); one that a running installation holds stays. Errors are ignored.
    void sweepStaging() const;

    // Deletes modelDirectory, then stagingDirectory, where present; root stays. Throws
    // std::filesystem::filesystem_error on the first deletion that fails.
    void remove() const;

    // Size, then digest of one downloaded file; a mismatching file is deleted. Throws
    // LocalModelError (size, integrity) or std::filesystem::filesystem_error.
    static void verify(const std::filesystem::path& file, const LocalModelSpec::File& entry);

  private:
    // Tells every fetched file's receipt why the installation ended without it.
    static void settle(std::vector<FetchReceipt>& receipts, std::exception_ptr failure);
    void checkPrivateRoot() const;
    void checkSpace() const;

    LocalModelSpec spec_;
    std::filesystem::path root_;
    std::shared_ptr<ModelFileFetcher> fetcher_;
    SpaceQuery space_;
};

}  // namespace OmbryLibrary
