// The kinds of work a feature asks an on-device model to do, with their raw values (the case
// names). Construction from a raw value is exact: any other text, letter case included, gives
// nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace OmbryLibrary {

enum class CommandModelTask : std::uint8_t {
    inlineCompletion,
    fixLastCommand,
    naturalLanguage,
    explain
};

inline constexpr std::array<CommandModelTask, 4> allCommandModelTasks{
    CommandModelTask::inlineCompletion, CommandModelTask::fixLastCommand,
    CommandModelTask::naturalLanguage, CommandModelTask::explain};

std::string_view rawValue(CommandModelTask task);
std::optional<CommandModelTask> commandModelTask(std::string_view raw);

}  // namespace OmbryLibrary
