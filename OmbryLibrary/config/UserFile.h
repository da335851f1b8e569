// The small user files beside the settings file (highlights.toml, actions.toml): their
// modification stamp, a bounded read that never blocks, and the creation of a new one.
// A symbolic link to a regular file is followed; a FIFO, device or folder is refused at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/CaseFailure.h"

namespace OmbryLibrary::UserFile {

// What the file system says of a file, as seen through symbolic links.
struct Attributes {
    // Modification time in nanoseconds since the epoch.
    std::int64_t modified = 0;
    std::uint64_t size = 0;
    bool operator==(const Attributes&) const = default;
};
// None when there is no file or its attributes cannot be read.
std::optional<Attributes> attributes(const std::filesystem::path& path);

enum class ReadFailureCase { unreadable, notRegular, tooLarge };
class ReadFailure final : public OmbryCommon::CaseFailure<ReadFailureCase> {
  public:
    explicit ReadFailure(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override;
};

// The bytes of a regular file of at most maximumBytes: opened without blocking, checked on the
// open descriptor and read up to maximumBytes + 1 bytes whatever its size said. Throws
// ReadFailure.
std::string readBounded(const std::filesystem::path& path, std::size_t maximumBytes);

// Creates the file with the text and permissions 0600 when nothing is at the path, after
// making its folder and missing parents with 0700 (an existing folder is left as it is).
// Answers false when a file was there already. Throws std::filesystem::filesystem_error for
// the folder; answers the errno of a failed creation or write through `error`.
bool createIfMissing(const std::filesystem::path& path, std::string_view text, int& error);

}  // namespace OmbryLibrary::UserFile
