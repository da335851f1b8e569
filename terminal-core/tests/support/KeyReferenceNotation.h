// Reads the byte notation of the published keyboard references: CSI, SS3, ESC, SP, TAB, CR,
// 0xNN bytes and literal characters, with blanks between tokens ignored and "(nn)" remarks
// dropped ("CSI 1 5 ~" is ESC [15~; ") (41)" is ")").
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zaririrovi::test {

inline std::string referenceBytes(std::string_view notation) {
    std::string out;
    std::istringstream tokens{std::string(notation)};
    std::string token;
    while (tokens >> token) {
        if (token == "CSI")
            out += "\x1b[";
        else if (token == "SS3")
            out += "\x1bO";
        else if (token == "ESC")
            out += "\x1b";
        else if (token == "SP")
            out += " ";
        else if (token == "TAB")
            out += "\t";
        else if (token == "CR")
            out += "\r";
        else if (token.size() > 2 && token.rfind("0x", 0) == 0) {
            out += static_cast<char>(std::strtoul(token.c_str() + 2, nullptr, 16));
        } else if (token.size() > 2 && token.front() == '(' && token.back() == ')') {
            continue;  // a remark such as the decimal value of the character before it
        } else {
            out += token;
        }
    }
    return out;
}

// "A or B" gives both alternatives.
inline std::vector<std::string> referenceAlternatives(std::string_view notation) {
    std::vector<std::string> alternatives;
    constexpr std::string_view separator = " or ";
    while (true) {
        const size_t at = notation.find(separator);
        alternatives.emplace_back(notation.substr(0, at));
        if (at == std::string_view::npos) break;
        notation.remove_prefix(at + separator.size());
    }
    return alternatives;
}

}  // namespace zaririrovi::test
