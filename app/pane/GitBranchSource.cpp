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

std::shared_ptr<GitBranchSource>& slot() {
    static std::shared_ptr<GitBranchSource> source = std::make_shared<RepositoryFileBranchSource>();
    return source;
}

}  // namespace

GitBranchSource& GitBranchSource::shared() {
    return *slot();
}

void GitBranchSource::setShared(std::shared_ptr<GitBranchSource> source) {
    slot() = source ? std::move(source) : std::make_shared<RepositoryFileBranchSource>();
}

}  // namespace Ombry
