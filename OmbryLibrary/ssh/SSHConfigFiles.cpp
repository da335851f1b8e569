// The configuration reader's access to the file system: reading one file and expanding a glob.
#include "OmbryLibrary/ssh/SSHConfigHosts.h"

#include <glob.h>

#include "OmbryLibrary/config/UserFile.h"
#include "OmbryLibrary/process/LossyText.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
// Supplies the default file reader and glob of SSHConfigHosts::load(), which accepts others in
// their place. An oversized file is thrown as TooLarge so that it can get its own warning; other
// read failures and invalid UTF-8 give nothing.
std::optional<std::string> SSHConfigHosts::readFile(const std::string& path) {
    std::string text;
    try {
        text = UserFile::readBounded(path, maximumFileBytes);
    } catch (const UserFile::ReadFailure& failure) {
        if (failure.failureCase() == UserFile::ReadFailureCase::tooLarge) throw TooLarge{};
        return std::nullopt;
    }
    if (!VarekAICore::isValidUTF8(text)) return std::nullopt;
    return text;
}

std::vector<std::string> SSHConfigHosts::systemGlob(const std::string& pattern) {
    // Zeroed first, so globfree() has a valid structure even when glob() fails early.
    glob_t matches{};
    std::vector<std::string> paths;
    // No match is a non-zero result too, and gives an empty list.
    if (::glob(pattern.c_str(), 0, nullptr, &matches) == 0)
        for (std::size_t index = 0; index < matches.gl_pathc; ++index) paths.push_back(lossyUTF8(matches.gl_pathv[index]));
    ::globfree(&matches);
    return paths;
}

}  // namespace OmbryLibrary
