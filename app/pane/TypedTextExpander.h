// The typed-text hook of a pane: every text the keyboard types into the pane, and the moments
// that end a word (a prompt, Delete, a control key, a paste, an inserted command), are offered
// to the pane's expander, which may answer an expansion. The pane then erases the typed
// abbreviation and types the expansion, both through the session's transport, so daemon-backed
// and stream panes expand in place as local ones do. The command library fills it in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace Ombry {

struct TypedInput {
    enum class Kind { text, promptReady, backspace, other };
    Kind kind = Kind::other;
    std::string text;  // for text only
};

struct TypedExpansion {
    std::size_t erase = 0;  // characters typed before, each erased with one DEL
    std::string insert;
};

class TypedTextExpander {
  public:
    // Characters one expansion erases at most, and bytes it types at most; a larger answer is
    // ignored and the typed text goes on unchanged.
    static constexpr std::size_t maximumErase = 1024;
    static constexpr std::size_t maximumInsertBytes = 65536;

    virtual ~TypedTextExpander() = default;
    virtual std::optional<TypedExpansion> handle(const TypedInput& input) = 0;
};

}  // namespace Ombry
