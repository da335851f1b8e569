// Text used as a key or compared as Unicode text: its canonical composition, so canonically
// equivalent forms are one key. ASCII text is its own composition and is not converted.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {

inline std::string canonicalKey(std::string_view text) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? std::string(text) : VarekAICore::canonicalComposition(text);
}

}  // namespace OmbryLibrary
