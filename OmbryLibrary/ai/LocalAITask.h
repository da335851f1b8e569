// The assistant's tasks, with their titles and raw values (the case names), encoded in JSON as
// that string; and the record of what a request sent to which backend, as the answer panel shows
// it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/ai/CommandModelBackend.h"
#include "OmbryLibrary/ai/CommandModelTask.h"

namespace OmbryLibrary {

enum class LocalAITask : std::uint8_t {
    explainError,
    summarizeOutput,
    naturalLanguageCommand,
    historyQuestion
};

inline constexpr std::array<LocalAITask, 4> allLocalAITasks{
    LocalAITask::explainError, LocalAITask::summarizeOutput, LocalAITask::naturalLanguageCommand,
    LocalAITask::historyQuestion};

std::string_view rawValue(LocalAITask task);
std::optional<LocalAITask> localAITask(std::string_view raw);
// "Explain Error", "Summarize Output", "Command from Description", "Search History".
std::string_view title(LocalAITask task);
// naturalLanguage for the command from a description, explain for every other task.
CommandModelTask commandModelTask(LocalAITask task);

// The raw value as a JSON string; decoding throws VarekAICore::AIDecodingError for anything else.
void to_json(nlohmann::json& json, LocalAITask task);
void from_json(const nlohmann::json& json, LocalAITask& task);

struct AIContextPreview {
    LocalAITask task = LocalAITask::explainError;
    CommandModelBackend backend = CommandModelBackend::mlx;
    std::string prompt;  // the user prompt text that was sent
    std::size_t maskedCount = 0;
    bool truncated = false;

    // "On-device · MLX" or "On-device · Apple".
    std::string_view backendLabel() const;

    friend bool operator==(const AIContextPreview&, const AIContextPreview&) = default;
};

}  // namespace OmbryLibrary
