// Pieces of formatter output shared by the page, screen and terminal levels: decimal numbers,
// the SGR string of a style, the OSC 8 hyperlink opening, and the rules that keep host-set
// strings from breaking out of the markup they are written into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "page/Style.h"

namespace zaririrovi {

// Longest SGR string of a style: the reset, eight flags, an underline kind and three colours.
inline constexpr size_t sgrMaxBytes = 160;

// Writes the decimal digits of value at out; returns the end.
char* appendDecimal(char* out, uint32_t value) noexcept;

// The style as SGR sequences, each attribute a sequence of its own, after a reset
// (ESC [ 0 m). Returns the byte count (at most sgrMaxBytes).
size_t sgrString(const Style& style, char* out) noexcept;

// Whether an exported HTML anchor may point at the URI: http, https, ftp, file and mailto only,
// the scheme compared without case.
bool isExportableLinkScheme(std::string_view uri) noexcept;

// Host- or program-set bytes written inside an OSC of VT output lose every byte below 0x20 and
// 0x7F, so that they cannot end the sequence or start another. Calls put(run) for each run of
// kept bytes.
template <typename Put>
void forEachOscSafeRun(std::string_view text, Put&& put) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if (byte >= 0x20 && byte != 0x7F) continue;
        if (i > start) put(text.substr(start, i - start));
        start = i + 1;
    }
    if (start < text.size()) put(text.substr(start));
}

}  // namespace zaririrovi
