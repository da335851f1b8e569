#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Standard Base64 (RFC 4648 alphabet, "=" padding) for the capability in the bootstrap JSON.
namespace TermPTY::SessionDaemonBootstrap {

std::string base64Encode(std::span<const std::uint8_t> bytes);

// Nothing unless the text is padded Base64 of the standard alphabet, without whitespace.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace TermPTY::SessionDaemonBootstrap
