#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace VarekSecurity {

// The UTF-8 bytes of a text, as bytes.
inline std::span<const std::uint8_t> textBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A format's fixed label immediately followed by the caller's context: the derivation info that
// binds a message to its context. No terminator, no length prefix.
inline std::vector<std::uint8_t> labeledInfo(std::string_view label, std::string_view context) {
    std::vector<std::uint8_t> info(label.begin(), label.end());
    info.insert(info.end(), context.begin(), context.end());
    return info;
}

}  // namespace VarekSecurity
