// The configuration reader's access to the file system: reading one file and expanding a glob.
#include "OmbryLibrary/ssh/SSHConfigHosts.h"

#include "ai-core/base/UnicodeText.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "OmbryLibrary/process/LossyText.h"
#include "OmbryLibrary/process/OwnedDescriptor.h"

namespace OmbryLibrary {
std::optional<std::string> SSHConfigHosts::readFile(const std::string& path) {
    // Non-blocking, so a pipe at the path cannot hold the open; only regular files are read.
    OwnedDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file) return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string text;
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        text.append(buffer.data(), static_cast<std::size_t>(count));
    }
    if (!VarekAICore::isValidUTF8(text)) return std::nullopt;
    return text;
}

std::vector<std::string> SSHConfigHosts::systemGlob(const std::string& pattern) {
    glob_t matches{};
    std::vector<std::string> paths;
    if (::glob(pattern.c_str(), 0, nullptr, &matches) == 0)
        for (std::size_t index = 0; index < matches.gl_pathc; ++index) paths.push_back(lossyUTF8(matches.gl_pathv[index]));
    ::globfree(&matches);
    return paths;
}

}  // namespace OmbryLibrary
