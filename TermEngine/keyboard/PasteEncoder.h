#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace TermEngine {

// The bytes a paste or typed text becomes for the program: control bytes that could drive the
// terminal or the line discipline (NUL, ^C, ^D, ^E, BS, ^O, ^Q, ^R, ^S, ^U, ^V, ^W, ^Z, ESC,
// ^\ and DEL) become spaces; with bracketed paste the text is wrapped in the paste markers,
// without it line feeds become carriage returns. Unless unsafe content is allowed, text holding
// the end marker, or (without bracketed paste) a line break, is refused whole.
struct PasteEncoder {
    static constexpr std::string_view kStartMarker = "\x1b[200~";
    static constexpr std::string_view kEndMarker = "\x1b[201~";

    enum class Verdict { encoded, refusedUnsafe };

    // No line feed, no carriage return and no end marker; the empty text is safe.
    static bool isSafe(std::string_view text);

    static Verdict encode(std::string_view text, bool bracketedPaste, bool allowUnsafe,
                          std::string& out);
};

}  // namespace TermEngine
