// The benchmark's temporary folder.
#include "app/bench/BenchWorkFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace Ombry {

BenchWorkFolder::BenchWorkFolder(const std::string& prefix) {
    const char* temporary = std::getenv("TMPDIR");
    const std::filesystem::path parent = temporary && *temporary ? temporary : "/tmp";
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "cannot make " + pattern);
    path_ = pattern;
}

BenchWorkFolder::~BenchWorkFolder() {
    // remove_all unlinks symbolic links themselves and never descends through them.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace Ombry
