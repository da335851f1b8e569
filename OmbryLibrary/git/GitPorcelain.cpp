// Reading git's porcelain v2 status and reducing it to the badges of one folder's entries.
#include "OmbryLibrary/git/GitStatusBadges.h"
#include "OmbryLibrary/process/LossyText.h"

namespace OmbryLibrary::GitStatusBadges {
namespace {

// Splits at spaces at most `splits` times: the last part keeps the path's own spaces.
std::vector<std::string_view> splitFields(std::string_view record, std::size_t splits) {
    // "a b c d" with two splits gives "a", "b" and "c d". With too few spaces the result has fewer
    // than splits + 1 parts, which is how the parser spots a malformed record.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (parts.size() < splits) {
        const auto space = record.find(' ', start);
        if (space == std::string_view::npos) break;
        parts.push_back(record.substr(start, space - start));
        start = space + 1;
    }
    parts.push_back(record.substr(start));
    return parts;
}

std::string_view withoutTrailingSlash(std::string_view path) {
    // "/" becomes empty, which lets badges() work with a repository at the file system's root.
    if (path.ends_with('/')) path.remove_suffix(1);
    return path;
}

}  // namespace

// The codes are tested in a fixed order, so the first match wins: "RM" is renamed, "AM" modified,
// "A." added. Codes without R, D or A fall through to modified.
GitBadge badge(std::string_view statusCodes) {
    const auto has = [&](char c) { return statusCodes.find(c) != std::string_view::npos; };
    if (has('R')) return GitBadge::renamed;
    if (has('D')) return GitBadge::deleted;
    if (has('A')) return has('M') ? GitBadge::modified : GitBadge::added;
    return GitBadge::modified;
}

StatusMap parsePorcelain(std::span<const std::uint8_t> output) {
    const std::string_view bytes(reinterpret_cast<const char*>(output.data()), output.size());
    std::vector<std::string> records;
    std::size_t start = 0;
    // Records are separated first because one rename entry spans two of them. Empty ones are
    // dropped, so front() below has a character to read.
    while (start <= bytes.size()) {
        auto end = bytes.find('\0', start);
        if (end == std::string_view::npos) end = bytes.size();
        if (end > start) records.push_back(lossyUTF8(bytes.substr(start, end - start)));
        start = end + 1;
    }
    StatusMap statuses;
    for (std::size_t index = 0; index < records.size(); ++index) {
        const std::string& record = records[index];
        const char kind = record.front();
        if (kind == '?' || kind == '!') {
            // The path starts at index 2, after the mark and a space; a shorter record has none.
            if (record.size() <= 2) continue;
            statuses[record.substr(2)] = kind == '?' ? GitBadge::untracked : GitBadge::ignored;
            continue;
        }
        // The number of fields before the path, by record kind, so parts[fields] is the path with
        // its spaces and parts[1] the status codes. Other kinds, such as "#" headers, give 0 and
        // are skipped.
        const std::size_t fields = kind == '1' ? 8 : kind == '2' ? 9 : kind == 'u' ? 10 : 0;
        if (fields == 0) continue;
        const auto parts = splitFields(record, fields);
        if (parts.size() < fields + 1) continue;
        // A rename or copy record is followed by the path it came from.
        if (kind == '2') ++index;
        statuses[std::string(parts[fields])] = kind == 'u' ? GitBadge::conflicted : badge(parts[1]);
    }
    return statuses;
}

BadgeMap badges(std::string_view directory, std::string_view repoRoot, const StatusMap& statuses) {
    const std::string_view folder = withoutTrailingSlash(directory);
    const std::string_view root = withoutTrailingSlash(repoRoot);
    std::string prefix;
    if (folder != root) {
        // The slash test keeps to whole components: with root "/a/b", folder "/a/bc" is outside
        // and gets no badges.
        if (!folder.starts_with(root) || folder.size() <= root.size() || folder[root.size()] != '/')
            return {};
        // Root "/r" and folder "/r/src" give "src/". For the root itself the prefix stays empty
        // and every path matches.
        prefix = std::string(folder.substr(root.size() + 1)) + "/";
    }
    BadgeMap out;
    for (const auto& [path, mark] : statuses) {
        if (!path.starts_with(prefix)) continue;
        std::string_view rest = std::string_view(path).substr(prefix.size());
        std::size_t begin = 0;
        while (begin < rest.size() && rest[begin] == '/') ++begin;
        // The first component names the child: under "src/", the path "src/lib/x.c" marks "lib",
        // and an untracked folder printed as "src/new/" marks "new".
        const auto end = rest.find('/', begin);
        const std::string_view name = rest.substr(
            begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        // A path equal to the prefix is the listed folder itself, not one of its children.
        if (name.empty()) continue;
        // One ignored file deeper down must not make its whole folder look ignored.
        if (mark == GitBadge::ignored && rest.find('/') != std::string_view::npos) continue;
        const auto [at, added] = out.try_emplace(std::string(name), mark);
        // The lowest priority number wins whatever the order: an added (4) and a deleted (2) file
        // under "lib" mark it deleted.
        if (!added && priority(mark) < priority(at->second)) at->second = mark;
    }
    return out;
}

}  // namespace OmbryLibrary::GitStatusBadges
