// Where a pane's title bar learns the git branch of a folder. The default reads the
// repository's own files (HEAD, and a worktree's "gitdir:" file) without blocking: only small
// regular files, opened non-blocking, so a named pipe, a device, a huge or a looping HEAD gives
// no branch instead of a hung window. Never runs git. Each pane holds its own.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace Ombry {

class GitBranchSource {
  public:
    virtual ~GitBranchSource() = default;
    // The branch of the repository around the folder (a detached head gives its short commit);
    // none outside a repository or when anything cannot be read.
    virtual std::optional<std::string> branch(const std::string& directory) = 0;

    // The default source, over the repository's files.
    static std::unique_ptr<GitBranchSource> readingRepositoryFiles();
};

}  // namespace Ombry
