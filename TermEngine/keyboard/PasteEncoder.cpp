// Paste encoding: control replacement, safety check and bracketing.
#include "keyboard/PasteEncoder.h"

#include <array>

namespace TermEngine {
namespace {

// Built at compile time. Tab, line feed and carriage return are left out, and so are the bytes
// from 128 up, so multi-byte UTF-8 passes through whole.
constexpr std::array<bool, 256> replacedBytes() {
    std::array<bool, 256> table{};
    for (const int byte : {0, 3, 4, 5, 8, 15, 17, 18, 19, 21, 22, 23, 26, 27, 28, 127}) {
        table[static_cast<std::size_t>(byte)] = true;
    }
    return table;
}
constexpr std::array<bool, 256> kReplaced = replacedBytes();

}  // namespace

// Stricter than encode, since it knows nothing of bracketing: "a\nb" is not safe here, yet encode
// accepts it with bracketed paste.
bool PasteEncoder::isSafe(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos &&
           text.find(kEndMarker) == std::string_view::npos;
}

PasteEncoder::Verdict PasteEncoder::encode(std::string_view text, bool bracketedPaste,
                                           bool allowUnsafe, std::string& out) {
    if (!allowUnsafe) {
        if (text.find(kEndMarker) != std::string_view::npos) return Verdict::refusedUnsafe;
        if (!bracketedPaste && text.find_first_of("\r\n") != std::string_view::npos) {
            return Verdict::refusedUnsafe;
        }
    }
    // Reached only once the text is accepted, so a refusal leaves the caller's string as it was.
    out.clear();
    out.reserve(text.size() + (bracketedPaste ? kStartMarker.size() + kEndMarker.size() : 0));
    if (bracketedPaste) out += kStartMarker;
    for (const char c : text) {
        // A plain char may be negative and would then index outside the table.
        const auto byte = static_cast<unsigned char>(c);
        // When unsafe content is allowed, an end marker inside the text loses its ESC here and
        // arrives as " [201~", so it cannot close the paste early.
        if (kReplaced[byte]) {
            out.push_back(' ');
        } else if (byte == '\n' && !bracketedPaste) {
            out.push_back('\r');
        } else {
            out.push_back(c);
        }
    }
    if (bracketedPaste) out += kEndMarker;
    return Verdict::encoded;
}

}  // namespace TermEngine
