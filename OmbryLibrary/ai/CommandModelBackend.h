// The two on-device text models a feature may run on: the downloaded local model (mlx) and the
// system's own model (foundationModels), with their raw values (the case names).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace OmbryLibrary {

enum class CommandModelBackend : std::uint8_t { mlx, foundationModels };

inline constexpr std::array<CommandModelBackend, 2> allCommandModelBackends{
    CommandModelBackend::mlx, CommandModelBackend::foundationModels};

std::string_view rawValue(CommandModelBackend backend);
// Exact: any other text, letter case included, gives nothing.
std::optional<CommandModelBackend> commandModelBackend(std::string_view raw);

}  // namespace OmbryLibrary
