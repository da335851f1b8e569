// Copies of local files and folders into a local folder for the Files panel: each item lands
// under its own name, or a keep-both name when that is taken; every file, folder and link of a
// copy is created exclusively, so nothing that exists is ever overwritten; a folder is never
// copied into itself or one of its subfolders (that copy would grow until the disk is full).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "common/CaseFailure.h"

namespace OmbryLibrary::LocalCopy {

// Folder levels one copy descends at most.
inline constexpr std::size_t maximumDepth = 256;
// Names proposed for one item before the copy gives up (another program keeps taking them).
inline constexpr int maximumNameAttempts = 16;

enum class FailureCase { intoItself, tooDeep, namesTaken };
class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
  public:
    Failure(FailureCase failureCase, std::string name);
    const char* what() const noexcept override { return text_.c_str(); }

  private:
    std::string text_;
};

// True when destinationFolder is source or lies inside it, both resolved (links and "..").
bool isInside(const std::filesystem::path& destinationFolder, const std::filesystem::path& source);

// Copies source (a file, a link or a folder with its contents) into folder and returns the path
// made. Throws Failure or std::system_error; a failed copy leaves what it made so far.
std::filesystem::path copyItem(const std::filesystem::path& source,
                               const std::filesystem::path& folder);

}  // namespace OmbryLibrary::LocalCopy
