// The smart-card identity listing, its parser and the prepared command texts.
#include "OmbryLibrary/ssh/SecureEnclaveKeys.h"

#include <sys/stat.h>
#include <unistd.h>

#include "OmbryLibrary/process/ProcessRunner.h"
#include "OmbryLibrary/ssh/TextLines.h"

namespace OmbryLibrary::SecureEnclaveKeys {
namespace {

// Any stat failure, including a denied directory, counts as absent. Links are followed, and a
// directory counts as existing.
bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    // The regular-file test is needed because a searchable directory also passes the X_OK check.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// A listing line's columns: split at tabs and at every two consecutive spaces (a single space
// stays inside a value), each piece trimmed, empty pieces dropped.
std::vector<std::string_view> columns(std::string_view line) {
    std::vector<std::string_view> pieces;
    const auto keep = [&](std::string_view piece) {
        piece = trimmingHorizontalSpace(piece);
        if (!piece.empty()) pieces.push_back(piece);
    };
    std::size_t start = 0;
    // The loop also visits the position just past the end, where the last piece is kept. "ab  cd
    // e\tf" gives "ab", "cd e" and "f". Of three spaces, two split and the third opens the next
    // piece, where trimming removes it.
    for (std::size_t index = 0; index <= line.size();) {
        if (index == line.size()) {
            keep(line.substr(start));
            break;
        }
        if (line[index] == '\t') {
            keep(line.substr(start, index - start));
            start = ++index;
        } else if (line.substr(index).starts_with("  ")) {
            keep(line.substr(start, index - start));
            index += 2;
            start = index;
        } else {
            ++index;
        }
    }
    return pieces;
}

bool isLabelCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

}  // namespace

bool isAvailable(const Tools& tools) {
    return exists(tools.provider) && isExecutableFile(tools.smartCardTool);
}

std::vector<Identity> identities(const Tools& tools) {
    // Missing tools end the call before any process is started.
    if (!isAvailable(tools)) return {};
    try {
        const ProcessRunner::Output output =
            ProcessRunner::runBlocking(tools.smartCardTool, {"list-ctk-identities"}, std::nullopt,
                                       std::nullopt, listingTimeout);
        return identities(output.text());
    } catch (const ProcessRunner::Failure&) {
        return {};
    }
}

std::vector<Identity> identities(std::string_view parsing) {
    const auto lines = nonEmptyTextLines(parsing);
    std::vector<Identity> found;
    // Starts at 1 because the first non-empty line is treated as a heading. Text with one line or
    // none gives an empty list.
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const auto pieces = columns(lines[index]);
        if (pieces.size() < 3) continue;
        // With exactly three columns the label is the third; with four or more it is the fourth,
        // and the third is ignored. The values are copied into strings because the columns are
        // only views into the text.
        found.push_back({std::string(pieces[0]), std::string(pieces[1]),
                         std::string(pieces.size() == 3 ? pieces[2] : pieces[3])});
    }
    return found;
}

std::optional<std::string> createCommand(std::string_view label) {
    // The limit counts bytes, which equals characters for any label that passes the alphabet check
    // below.
    if (label.empty() || label.size() > maximumLabelLength) return std::nullopt;
    for (const char c : label)
        if (!isLabelCharacter(c)) return std::nullopt;
    // The label goes in unquoted, which works because its alphabet has no space, quote or shell
    // sign: "laptop_1" gives a command, "my key" gives none.
    return "sc_auth create-ctk-identity -l " + std::string(label) + " -k p-256-ne -t bio";
}

std::string configLines(std::string_view identityFile) {
    // The first literal is wrapped in a string because two plain character pointers cannot be
    // joined with +. The identity file is inserted exactly as given, without quoting.
    return std::string("    SecurityKeyProvider ") + providerPath + "\n    IdentityFile " +
           std::string(identityFile) + "\n";
}

}  // namespace OmbryLibrary::SecureEnclaveKeys
