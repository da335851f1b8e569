// Option letters of ssh: those that end in something other than an interactive shell, and those
// that take a value (some are both).
#include "OmbryLibrary/ssh/SSHCommandLine.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "OmbryLibrary/ssh/AsciiLowered.h"

namespace OmbryLibrary::SSHCommandLine {
namespace {

// Walks the words after "ssh" as option clusters, with values attached or in the next word, up to
// the first word that is no option. parse() finds the destination and decides whether an
// interactive shell follows; invocation() relies on that verdict before it appends the bootstrap.
// The letter sets steer the walk: a letter missing from valueLetters would let its value be taken
// for the destination.
constexpr std::string_view nonInteractiveLetters = "NWTGVQOfsn";
constexpr std::string_view valueLetters = "BbcDEeFIiJLlmOoPpQRSWw";
constexpr std::string_view nonInteractiveOptions[] = {"remotecommand", "sessiontype", "requesttty"};

bool among(std::string_view set, char letter) {
    return set.find(letter) != std::string_view::npos;
}

// The option name of an -o value: its first non-empty piece before "=", lowered.
std::string optionName(std::string_view value) {
    // Leading "=" are skipped, so "RequestTTY=no" and "=RequestTTY=no" both give "requesttty".
    std::size_t start = 0;
    while (start < value.size() && value[start] == '=') ++start;
    const std::size_t end = value.find('=', start);
    return asciiLowered(value.substr(start, end == std::string_view::npos ? end : end - start));
}

}  // namespace

Parsed parse(const std::vector<std::string>& a) {
    bool interactive = true;
    std::optional<std::size_t> destination;
    for (std::size_t i = 0; i < a.size() && !destination; ++i) {
        const std::string& word = a[i];
        if (word == "--") {
            destination = i + 1;
            break;
        }
        if (word.empty() || word.front() != '-' || word == "-") {
            destination = i;
            break;
        }
        // In "-vp2222" the v stands alone and p takes "2222"; in "-vp" "2222" the value is the
        // next word, and ++i keeps it from being read as the destination.
        for (std::size_t at = 1; at < word.size(); ++at) {
            const char letter = word[at];
            if (among(nonInteractiveLetters, letter)) interactive = false;
            if (!among(valueLetters, letter)) continue;
            std::string_view value;
            if (at + 1 < word.size()) {
                value = std::string_view(word).substr(at + 1);
            } else if (i + 1 < a.size()) {
                value = a[++i];
            }
            if (letter == 'o') {
                const std::string name = optionName(value);
                for (std::string_view option : nonInteractiveOptions)
                    if (name == option) interactive = false;
            }
            break;
        }
    }
    // A trailing "--" puts the destination at a.size(), so this test covers it as well as a line
    // of options only.
    if (!destination || *destination >= a.size()) return {};
    const bool hasRemoteCommand = *destination + 1 < a.size();
    return {static_cast<std::int64_t>(*destination), hasRemoteCommand,
            interactive && !hasRemoteCommand};
}

std::vector<std::string> invocation(const std::vector<std::string>& arguments,
                                    const std::optional<std::string>& bootstrap) {
    std::vector<std::string> out{"ssh"};
    const bool inject = bootstrap && parse(arguments).interactiveShell;
    // ssh gives a remote command no terminal by default; -t asks for one, which an interactive
    // shell needs.
    if (inject) out.push_back("-t");
    out.insert(out.end(), arguments.begin(), arguments.end());
    if (inject) out.push_back(*bootstrap);
    return out;
}

}  // namespace OmbryLibrary::SSHCommandLine
