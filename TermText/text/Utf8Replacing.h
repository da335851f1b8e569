#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace TermEngine {

// Text that reaches the engine from the core as bytes: decoded as UTF-8, each invalid sequence
// (its maximal ill-formed subpart) replaced by U+FFFD. A null pointer gives the empty string.
std::string decodeUtf8Replacing(const std::uint8_t* bytes, std::size_t length);

}  // namespace TermEngine
