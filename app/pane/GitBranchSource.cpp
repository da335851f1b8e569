// The default git branch source over the repository's files.
#include "app/pane/GitBranchSource.h"

#include "OmbryLibrary/history/GitContext.h"

namespace Ombry {
namespace {

class RepositoryFileBranchSource final : public GitBranchSource {
  public:
    std::optional<std::string> branch(const std::string& directory) override {
        const auto found = OmbryLibrary::GitContext::info(directory);
        if (!found) return std::nullopt;
        return found->branch;
    }
};

}  // namespace

std::unique_ptr<GitBranchSource> GitBranchSource::readingRepositoryFiles() {
    return std::make_unique<RepositoryFileBranchSource>();
}

}  // namespace Ombry
