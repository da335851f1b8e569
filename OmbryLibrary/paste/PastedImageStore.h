// The folder of pasted images: each image pasted into a pane becomes a PNG file there, under a
// fresh name no other file can take, and its path is pasted instead. The folder stays private to
// the user; images over maximumBytes are refused; files older than maximumAge go whenever a new
// image is written.
// Invariants: the folder is opened once per write without following a symbolic link, and its
// owner and mode are checked on that descriptor; the file is created and old files removed
// relative to it, so a folder swapped for a link meanwhile is never written through. A failed
// write leaves no file behind.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

class PastedImageStore {
  public:
    using Clock = std::chrono::system_clock;

    static constexpr std::size_t maximumBytes = 52'428'800;
    static constexpr std::chrono::seconds maximumAge{86'400};
    // "pasted-" + yyyyMMdd-HHmmss + "-" + 8 hexadecimal digits + ".png".
    static constexpr std::size_t fileNameLength = 35;
    static constexpr std::string_view namePrefix = "pasted-";
    static constexpr std::string_view nameSuffix = ".png";

    enum class FailureCase { tooLarge, unsafeDirectory, writeFailed };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        // The sentence shown to the user; each says nothing was pasted.
        const char* what() const noexcept override;
    };

    explicit PastedImageStore(std::filesystem::path directory) : directory_(std::move(directory)) {}

    // $XDG_CACHE_HOME (else ~/.cache, else the temporary folder), the application id, then
    // "Pasted Images".
    static std::filesystem::path defaultDirectory(std::string_view applicationId);

    const std::filesystem::path& directory() const { return directory_; }

    // Saves the PNG bytes as a new file named for `now`; answers its path. Throws Failure.
    std::filesystem::path write(std::span<const std::byte> data, Clock::time_point now) const;
    // Removes "pasted-*.png" files modified more than maximumAge before `now`; never fails.
    void prune(Clock::time_point now) const;

  private:
    std::filesystem::path directory_;
};

}  // namespace OmbryLibrary
