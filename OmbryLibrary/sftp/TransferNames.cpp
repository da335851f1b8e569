// Partial names, keep-both names and digest text.
#include "OmbryLibrary/sftp/TransferNames.h"

#include <sys/stat.h>

#include "OmbryLibrary/sftp/TransferBackend.h"
#include "OmbryLibrary/sftp/TransferFailure.h"

namespace OmbryLibrary::TransferNames {

std::string partialName(const VarekAICore::UUID& id) {
    return partialPrefix + id.text() + partialSuffix;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string joined(folder);
    if (joined.back() != '/') joined += '/';
    return joined + std::string(name);
}

std::string partialURL(const TransferItem& item) {
    return joinPath(deletingLastPathComponent(item.localURL), partialName(item.id));
}

std::string remotePartialPath(std::string_view remotePath, const VarekAICore::UUID& run) {
    return joinPath(deletingLastPathComponent(remotePath), partialName(run));
}

std::string keepBothName(std::string_view name, std::string_view numberText) {
    const auto dot = name.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot > 0 && dot + 1 < name.size();
    const std::string_view stem = hasExtension ? name.substr(0, dot) : name;
    std::string made = std::string(stem) + " " + std::string(numberText);
    if (hasExtension) made += std::string(name.substr(dot));
    return made;
}

namespace {

std::string keepBothPath(std::string_view destination, std::string_view numberText) {
    return joinPath(deletingLastPathComponent(destination),
                    keepBothName(lastPathComponent(destination), numberText));
}

}  // namespace

std::string uniqueLocalURL(const std::string& destination) {
    for (int number = firstKeepBothNumber; number <= lastLocalKeepBothNumber; ++number) {
        const std::string candidate = keepBothPath(destination, std::to_string(number));
        struct stat status {};
        if (::lstat(candidate.c_str(), &status) != 0) return candidate;
    }
    return keepBothPath(destination, VarekAICore::UUID::random().text());
}

std::string uniqueRemotePath(const std::string& destination, TransferBackend& backend) {
    for (int number = firstKeepBothNumber; number <= lastRemoteKeepBothNumber; ++number) {
        const std::string candidate = keepBothPath(destination, std::to_string(number));
        if (!backend.remoteExists(candidate)) return candidate;
    }
    throw TransferFailure::skipped();
}

std::vector<std::string> hexPairs(const std::array<std::uint8_t, 32>& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::vector<std::string> pairs;
    pairs.reserve(digest.size());
    for (const auto byte : digest) pairs.push_back({digits[byte >> 4], digits[byte & 0xF]});
    return pairs;
}

std::string digestText(const std::array<std::uint8_t, 32>& digest) {
    std::string text;
    for (const auto& pair : hexPairs(digest)) text += pair;
    return text;
}

}  // namespace OmbryLibrary::TransferNames
