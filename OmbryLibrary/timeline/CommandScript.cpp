// The replay script and the one-line command of selected timeline commands.
#include "OmbryLibrary/timeline/CommandScript.h"

#include <optional>

#include "OmbryLibrary/library/LibraryText.h"
#include "TermShell/quote/ShellQuote.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary::CommandScript {
namespace {

// Turns history entries into shell text in two ways. script goes through them in order and
// remembers the last host and folder, so that it writes only changes; oneLiner joins the commands
// that fit on one line. Recorded text meant for a comment goes through commentSafe, while commands
// are copied as they are.
bool breaksComment(char32_t scalar) {
    // A line feed let through would end the comment, and the shell would run the rest as a
    // command.
    return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F) || scalar == 0x2028 ||
           scalar == 0x2029;
}

}  // namespace

std::string commentSafe(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    VarekAICore::forEachScalar(text, [&](char32_t scalar) {
        if (breaksComment(scalar))
            safe += commentReplacement;
        else
            VarekAICore::appendScalar(safe, scalar);
    });
    return safe;
}

std::string script(const std::vector<HistoryEntry>& entries, std::string_view home) {
    std::string text;
    const auto addLine = [&text](std::string_view line) {
        text += line;
        text += '\n';
    };
    addLine(shebangLine);
    addLine(headerLine);
    std::optional<std::string> host;
    std::optional<std::string> folder;
    for (const HistoryEntry& entry : entries) {
        if (entry.host) {
            // The first host is only remembered: hosts a, a, b give a single note, before b's
            // command. An entry without a host leaves the remembered one in place.
            if (host && *host != *entry.host) addLine("# --- on " + commentSafe(*entry.host));
            host = entry.host;
        }
        if (entry.cwd && folder != entry.cwd) {
            // A folder that is gone must stop the replay, not leave the rest running elsewhere.
            addLine("cd " + TermShell::ShellQuote::quotePath(*entry.cwd, home) + " || exit 1");
            folder = entry.cwd;
        }
        // An unknown exit code gets no note, just like 0.
        if (entry.exitCode && *entry.exitCode != 0)
            addLine("# exited with " + std::to_string(*entry.exitCode) + ":");
        addLine(entry.command);
    }
    return text;
}

std::string oneLiner(const std::vector<HistoryEntry>& entries) {
    std::string joined;
    for (const HistoryEntry& entry : entries) {
        // Tested before trimming, so a command with just a trailing line feed is left out too.
        if (entry.command.find('\n') != std::string::npos) continue;
        const std::string_view command = trimmedBlanks(entry.command);
        if (command.empty()) continue;
        // Testing the text, not the position, avoids a leading "&&" when the first entries were
        // passed over.
        if (!joined.empty()) joined += " && ";
        joined += command;
    }
    return joined;
}

}  // namespace OmbryLibrary::CommandScript
