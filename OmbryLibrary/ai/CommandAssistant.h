// The text side of writing a command from a description: the model's instructions, the prompt
// that frames the user's request, the line being typed and the command's documented options,
// and the examination of the model's proposal against the command's manual page.
//
// Invariants: pure computation on values: no model call, no file or process, no state. The
// request and the line reach the prompt only through the redacted preview (secrets masked, a
// text over the preview limit hidden whole). Nothing here runs a proposal.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/ai/CommandExplainer.h"
#include "OmbryLibrary/ai/ManPage.h"
#include "OmbryLibrary/ai/RunningSystem.h"

namespace OmbryLibrary {

class CommandAssistant final {
  public:
    struct Proposal {
        std::string command;  // the whole command line, starting with the command name
        std::string explanation;
        std::optional<std::string> alternative;
        friend bool operator==(const Proposal&, const Proposal&) = default;
    };

    struct Checked {
        Proposal proposal;  // the alternative as the examination decided
        std::vector<CommandExplainer::FlagMeaning> flags;  // each option name once, first use first
        bool usesOtherCommand = true;     // no command word of the proposal is the expected command
        bool alternativeDropped = false;  // the alternative's command has no manual page
        friend bool operator==(const Checked&, const Checked&) = default;

        // The flags the manual page does not document, in order.
        std::vector<std::string> undocumentedFlags() const;
    };

    using IsDocumented = std::function<bool(const std::string& command)>;

    // What the command builder passes to prompt.
    static constexpr std::size_t builderMaxOptions = 70;
    static constexpr std::size_t builderMaxSummary = 90;
    // A request word has more characters than this.
    static constexpr std::size_t shortestWordExcluded = 2;

    // "You write one bash command for Debian ... using <command>...": shell and system named.
    static std::string instructions(std::string_view command, const RunningSystem& running);
    // maxSummary below 1 is taken as 1.
    static std::string prompt(std::string_view request, std::string_view line, const ManPage& page,
                              std::size_t maxOptions, std::size_t maxSummary);
    static Checked check(const Proposal& proposal, std::string_view command, const ManPage& page,
                         const IsDocumented& isDocumented);

    // The lowercased request's words of more than two characters, each once.
    static std::set<std::string> requestWords(std::string_view request);
    // How many of the words occur in the entry's lowercased header and details.
    static std::size_t relevance(const ManPage::Entry& entry, const std::set<std::string>& words);
};

}  // namespace OmbryLibrary
