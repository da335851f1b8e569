// Identity words from the password entry, the host name and the machine information file.
#include "app/screenshot/IdentityWords.h"

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <QList>
#include <QString>
#include <algorithm>
#include <array>
#include <fstream>

#include "common/TextPieces.h"

namespace Ombry::IdentityWords {
namespace {

constexpr std::size_t hostNameBuffer = 256;
constexpr const char* machineInfoPath = "/etc/machine-info";
constexpr std::string_view prettyHostKey = "PRETTY_HOSTNAME=";

// Characters, not bytes, count for the length.
std::size_t characterCount(const std::string& word) {
    // An umlaut of two UTF-8 bytes counts once, and so does an emoji that needs four bytes or two
    // UTF-16 units.
    return static_cast<std::size_t>(QString::fromStdString(word).toUcs4().size());
}

std::string unquoted(std::string value) {
    // At least two characters are required, so a lone quote is not taken for both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

// Gathers candidates, then drops short and repeated ones, keeping first-seen order. Full name "red
// fox" and host "studio.lan" offer "red fox", "red", "fox", "studio.lan" and "studio". A one-word
// full name or host name offers itself twice and is kept once. The comparison is case-sensitive.
std::vector<std::string> from(const Sources& sources) {
    std::vector<std::string> candidates{sources.loginName, sources.fullName};
    for (const auto word : OmbryCommon::nonEmptyPieces(sources.fullName, ' '))
        candidates.emplace_back(word);
    if (sources.hostName) {
        candidates.push_back(*sources.hostName);
        if (const auto labels = OmbryCommon::nonEmptyPieces(*sources.hostName, '.');
            !labels.empty())
            candidates.emplace_back(labels.front());
    }
    if (sources.prettyHostName) candidates.push_back(*sources.prettyHostName);
    std::vector<std::string> words;
    for (auto& candidate : candidates) {
        if (characterCount(candidate) < minimumLength) continue;
        if (std::find(words.begin(), words.end(), candidate) == words.end())
            words.push_back(std::move(candidate));
    }
    return words;
}

Sources currentSources() {
    Sources sources;
    // The entry lies in storage that a later lookup may overwrite, so its texts are copied at
    // once.
    if (const passwd* entry = ::getpwuid(::getuid())) {
        sources.loginName = entry->pw_name ? entry->pw_name : "";
        const std::string gecos = entry->pw_gecos ? entry->pw_gecos : "";
        // The full name ends at the first comma: "Red Fox,Room 4" gives "Red Fox"; without a comma
        // the whole text is used.
        sources.fullName = gecos.substr(0, gecos.find(','));
    }
    std::array<char, hostNameBuffer> host{};
    // One byte less than the zeroed buffer is offered, so even a truncated name stays terminated.
    // On failure hostName stays unset.
    if (::gethostname(host.data(), host.size() - 1) == 0) {
        // Invalid bytes are repaired by the round trip through UTF-16.
        sources.hostName = QString::fromUtf8(host.data()).toStdString();
    }
    std::ifstream machineInfo(machineInfoPath);
    // A file that cannot be opened yields no lines. If the key occurs more than once, the last
    // non-empty value wins.
    for (std::string line; std::getline(machineInfo, line);) {
        if (line.starts_with(prettyHostKey)) {
            auto pretty = unquoted(line.substr(prettyHostKey.size()));
            if (!pretty.empty()) sources.prettyHostName = std::move(pretty);
        }
    }
    return sources;
}

std::vector<std::string> current() {
    return from(currentSources());
}

}  // namespace Ombry::IdentityWords
