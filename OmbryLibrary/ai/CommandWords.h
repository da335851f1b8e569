// The simple commands of one shell command line, split where the shell itself splits them (at
// ";", "&&", "||", "|", "&", groupings and line ends, quotes respected), each with its command
// name found past leading assignments and the prefix words "!", "time", "if", "then", "else",
// "elif", "do", "while" and "until". A line that cannot be split soundly gives none: one whose
// effect the text does not show (substitutions, here-documents, unbalanced quotes, control
// characters), a command name the shell would still expand, or a compound command the splitting
// does not follow (for, case, select, function, [[ ]]), or text that is not UTF-8.
// Invariant: withName changes only the one command name it is asked to, or gives none.
// Cost: split reads the line once; withName looks only inside the name as typed, tries at most
// withNameTries places there, and reads the changed line back once per try.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/safety/ShellTokenizer.h"

namespace OmbryLibrary {

class CommandWords {
  public:
    struct Command {
        // The command name first, then its arguments, after quote removal; an argument is marked
        // when the shell would still expand it.
        std::vector<ShellTokenizer::Word> words;
        friend bool operator==(const Command&, const Command&) = default;
    };

    // Places inside a typed name that withName tries: the name's text can occur more than once
    // only in a word like g"gti"i, so a few are plenty.
    static constexpr std::size_t withNameTries = 4;

    static std::optional<CommandWords> split(std::string_view line);

    // Commands in line order; a command of assignments or redirections alone is left out.
    const std::vector<Command>& commands() const { return commands_; }

    // The line with the name of commands()[index] written as the given shell word, every other
    // character as typed; none when the new line would not read back as exactly that change.
    std::optional<std::string> withName(std::size_t index, std::string_view shellWord) const;

  private:
    CommandWords(std::string line, ShellTokenizer::Located located);

    std::string line_;
    std::vector<ShellTokenizer::Token> tokens_;
    std::vector<ShellTokenizer::Span> spans_;  // of tokens_, in line_
    std::vector<std::size_t> nameTokens_;  // per command, the index of its name in tokens_
    std::vector<Command> commands_;
    bool sound_ = true;
};

}  // namespace OmbryLibrary
