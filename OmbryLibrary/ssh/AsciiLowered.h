// ASCII letters lowered, every other byte kept: how ssh compares option names and values.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace OmbryLibrary {

inline std::string asciiLowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

}  // namespace OmbryLibrary
