// The names of the search path's folders and the sub-folders of a folder.
#include "OmbryLibrary/ai/SearchPathNames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace OmbryLibrary {
namespace {

struct DirectoryCloser {
    // unique_ptr skips the deleter for null, so closedir runs only on a folder that was opened, on
    // early returns too.
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// Calls body with every entry name but "." and ".."; body answers false to stop.
template <typename Body>
void forEachEntry(const std::string& folder, Body&& body) {
    const Directory directory(::opendir(folder.c_str()));
    if (!directory) return;
    while (const dirent* entry = ::readdir(directory.get())) {
        // The view points into readdir's entry, which the next call may overwrite, so a body that
        // keeps the name must copy it.
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!body(name)) return;
    }
}

}  // namespace

FixLastCommand::NameSet commandNames(std::optional<std::string_view> path) {
    // Only an absent path takes the default; an empty one gives no names.
    const std::string_view value = path.value_or(defaultSearchPath);
    FixLastCommand::NameSet names;
    std::size_t pieces = 0;
    std::size_t start = 0;
    while (start <= value.size() && pieces < maximumPathFolders &&
           names.size() < maximumCommandNames) {
        const std::size_t end = std::min(value.find(':', start), value.size());
        const std::string_view piece = value.substr(start, end - start);
        // For "/a:/b" the pieces start at 0 and 3; the last end is the size, 5, so start becomes 6
        // and the loop stops.
        start = end + 1;
        if (piece.empty()) continue;
        ++pieces;
        if (!piece.starts_with('/')) continue;
        forEachEntry(std::string(piece), [&](std::string_view name) {
            names.emplace(name);
            return names.size() < maximumCommandNames;
        });
    }
    return names;
}

std::vector<std::string> directoryNames(std::string_view path, std::string_view base) {
    std::string folder(path);
    if (!path.starts_with('/')) {
        // A base of "/home" and a path of "src" give "/home/src"; an empty path lists base itself.
        folder = std::string(base);
        if (!folder.ends_with('/')) folder += '/';
        folder += path;
    }
    std::vector<std::string> names;
    forEachEntry(folder, [&](std::string_view name) {
        struct stat status {};
        const std::string item = folder + "/" + std::string(name);
        // stat follows links; a dangling link fails here and is left out.
        if (::stat(item.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) names.emplace_back(name);
        return true;
    });
    return names;
}

}  // namespace OmbryLibrary
