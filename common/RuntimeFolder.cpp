// The per-user runtime folders.
#include "common/RuntimeFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace OmbryCommon::RuntimeFolder {

// The null test has to come before the look at the first character. An empty value is refused too,
// since its first character is the terminator and not '/'.
std::optional<std::filesystem::path> session() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return std::nullopt;
    return std::filesystem::path(runtime);
}

std::filesystem::path path() {
    if (auto runtime = session()) return *runtime / ownName;
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) temporary = "/tmp";
    // The user id keeps users of a shared temporary folder apart: uid 1000 gets ombry-1000.
    return temporary / ("ombry-" + std::to_string(::geteuid()));
}

}  // namespace OmbryCommon::RuntimeFolder
