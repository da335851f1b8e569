// Decoding of the shell's command-line hint.
#include "TermEngine/roles/ShellCommandHintPayload.h"

#include <array>

#include "TermEngine/roles/ControlCharacters.h"
#include "TermText/text/Utf8Encoding.h"

namespace TermEngine::ShellCommandHintPayload {
namespace {

// The table is built at compile time. Characters outside the alphabet keep -1, and "=" is one of
// them, so fill in the wrong place fails the lookup in decodeBase64.
constexpr std::array<std::int8_t, 256> kSextets = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}();

}  // namespace

bool isHint(std::string_view body) {
    return body.starts_with(kPrefix);
}

std::optional<std::string> decodeBase64(std::string_view text) {
    // Empty text passes and decodes to an empty string, which commandLine then rejects.
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t fill = 0;
    while (fill < 2 && fill < text.size() && text[text.size() - 1 - fill] == '=') ++fill;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int held = 0;
    for (std::size_t i = 0; i < text.size() - fill; ++i) {
        const std::int8_t sextet = kSextets[static_cast<unsigned char>(text[i])];
        if (sextet < 0) return std::nullopt;
        // Old bits shifted out at the top are already written, so only the low `held` bits matter.
        // "bHM=" gives 18 bits: two bytes, "ls", and 2 leftover bits that are dropped.
        bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<char>((bits >> held) & 0xFF));
        }
    }
    return out;
}

std::optional<std::string> commandLine(std::string_view body) {
    if (!isHint(body)) return std::nullopt;
    std::optional<std::string> line = decodeBase64(body.substr(kPrefix.size()));
    // UTF-8 is checked before control characters because containsControlCharacters skips
    // ill-formed sequences.
    if (!line || line->empty() || !isWellFormedUtf8(*line) || containsControlCharacters(*line))
        return std::nullopt;
    return line;
}

}  // namespace TermEngine::ShellCommandHintPayload
