// The tokeniser of one ssh configuration line: quotes, the keyword's "=" separator and comments.
#include "OmbryLibrary/ssh/SSHConfigHosts.h"

namespace OmbryLibrary {

// Cuts a line into tokens in one pass; the first becomes the lowered keyword, the rest its
// arguments. begun marks an open token, which lets "" count as an empty argument. Quotes are
// dropped and may sit inside a token, so a"b c"d gives ab cd. A quote left open runs to the end of
// the line, and its token is still kept.
std::optional<SSHConfigHosts::Directive> SSHConfigHosts::splitDirective(std::string_view line) {
    std::vector<std::string> tokens;
    std::string token;
    bool begun = false;
    bool quoting = false;
    bool separatorUsed = false;
    const auto endToken = [&] {
        tokens.push_back(std::move(token));
        token.clear();
        begun = false;
    };
    for (const char character : line) {
        if (quoting) {
            if (character == '"') quoting = false;
            else token.push_back(character);
            continue;
        }
        if (character == '"') {
            quoting = true;
            begun = true;
        } else if (character == ' ' || character == '\t') {
            if (begun) endToken();
        } else if (character == '=' && !separatorUsed && tokens.size() + (begun ? 1 : 0) == 1) {
            // The one "=" between the keyword and its first argument.
            if (begun) endToken();
            // Later "=" are ordinary text: "SetEnv A=b" keeps "A=b" whole, as a second token has
            // begun by then.
            separatorUsed = true;
        } else if (character == '#' && !begun) {
            // Reached only between tokens; the "#" in a#b stays part of the token.
            break;
        } else {
            token.push_back(character);
            begun = true;
        }
    }
    if (begun) endToken();
    if (tokens.empty()) return std::nullopt;
    Directive directive;
    directive.keyword = std::move(tokens.front());
    for (char& character : directive.keyword)
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    directive.arguments.assign(std::make_move_iterator(tokens.begin() + 1), std::make_move_iterator(tokens.end()));
    return directive;
}

}  // namespace OmbryLibrary
