// Repository discovery and the branch from HEAD.
#include "OmbryLibrary/history/GitContext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/OwnedDescriptor.h"

namespace OmbryLibrary::GitContext {
namespace {

// "." and ".." removed lexically; symbolic links are left alone.
std::string standardised(const std::string& path) {
    std::filesystem::path absolute = path;
    if (absolute.is_relative()) absolute = std::filesystem::current_path() / absolute;
    // "/a/./b/../c/" normalises to "/a/c/". The trailing slash has to go as well, or parentOf
    // would give "/a/c" as the parent of the same folder.
    auto text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string parentOf(const std::string& folder) {
    const auto slash = folder.find_last_of('/');
    // "/a" gives "/", and "/" gives itself, which is how info notices that it has reached the top.
    if (slash == std::string::npos || slash == 0) return "/";
    return folder.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string trimmed(std::string_view text, std::string_view blanks) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> firstNonEmptyLine(const std::string& text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) return text.substr(start, end - start);
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> readSmallFile(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a named pipe without a writer, and O_NOCTTY keeps
    // a terminal from becoming the controlling one.
    const OmbryCommon::OwnedDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file) return std::nullopt;
    const int descriptor = file.get();
    std::optional<std::string> result;
    struct stat status {};
    // Type and size are taken from the open descriptor, so they describe the file that is read
    // even if the path is replaced meanwhile.
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uint64_t>(status.st_size) <= maximumFileBytes) {
        // One byte beyond the limit reveals a file that grew after fstat: 4097 bytes read means
        // too large, and nothing is returned.
        std::string text(maximumFileBytes + 1, '\0');
        std::size_t filled = 0;
        bool failed = false;
        while (filled < text.size()) {
            const auto count = ::read(descriptor, text.data() + filled, text.size() - filled);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) failed = true;
            if (count <= 0) break;
            filled += static_cast<std::size_t>(count);
        }
        if (!failed && filled <= maximumFileBytes) {
            text.resize(filled);
            result = std::move(text);
        }
    }
    return result;
}

std::optional<std::string> branch(const std::string& gitDirectory) {
    const auto head = readSmallFile(joined(gitDirectory, "HEAD"));
    if (!head) return std::nullopt;
    auto text = trimmed(*head, " \t\n\r\v\f");
    // "ref: refs/heads/feature/x" gives "feature/x"; a ref outside refs/heads keeps its full name.
    if (text.starts_with("ref: ")) {
        text.erase(0, 5);
        if (text.starts_with("refs/heads/")) text.erase(0, 11);
        return text;
    }
    if (text.size() >= 7) return text.substr(0, 7);
    return std::nullopt;
}

std::optional<Info> info(const std::string& directory) {
    auto folder = standardised(directory);
    for (int examined = 0; examined < maximumFolders; ++examined) {
        const auto dotGit = joined(folder, ".git");
        struct stat status {};
        // stat follows links, so a ".git" link to a directory counts as a directory. A failure for
        // whatever reason moves the search on to the parent.
        if (::stat(dotGit.c_str(), &status) == 0) {
            std::string gitDirectory;
            if (S_ISDIR(status.st_mode)) {
                gitDirectory = dotGit;
            } else {
                const auto text = readSmallFile(dotGit);
                // Once a ".git" exists the search ends here: an unreadable or malformed file gives
                // no result instead of an outer repository.
                if (!text) return std::nullopt;
                const auto line = firstNonEmptyLine(*text);
                if (!line || !line->starts_with("gitdir: ")) return std::nullopt;
                const auto rest = trimmed(std::string_view(*line).substr(8), " \t");
                // A relative target starts at the folder holding the file: in "/a/sub",
                // "../.git/modules/sub" becomes "/a/.git/modules/sub".
                gitDirectory = rest.starts_with("/") ? rest : standardised(joined(folder, rest));
            }
            // The root is reported even when HEAD yields no branch.
            return Info{folder, branch(gitDirectory)};
        }
        const auto parent = parentOf(folder);
        if (parent == folder) return std::nullopt;
        folder = parent;
    }
    return std::nullopt;
}

}  // namespace OmbryLibrary::GitContext
