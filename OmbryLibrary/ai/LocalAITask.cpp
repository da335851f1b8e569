/*
 * Gives each assistant task its encoded string, its title and the kind of model request it
 * becomes. Encoding and decoding both go through rawValue, so a changed string there makes JSON
 * written earlier unreadable.
 */
#include "OmbryLibrary/ai/LocalAITask.h"

#include "ai-core/base/AIDecodingError.h"
#include "common/RawValueLookup.h"

namespace OmbryLibrary {

std::string_view rawValue(LocalAITask task) {
    switch (task) {
        case LocalAITask::explainError:
            return "explainError";
        case LocalAITask::summarizeOutput:
            return "summarizeOutput";
        case LocalAITask::naturalLanguageCommand:
            return "naturalLanguageCommand";
        case LocalAITask::historyQuestion:
            return "historyQuestion";
    }
    return "";
}

// Searches allLocalAITasks, so a task missing from that array could be written to JSON but not
// read back.
std::optional<LocalAITask> localAITask(std::string_view raw) {
    return OmbryCommon::caseWithRawValue(allLocalAITasks, raw,
                                         [](auto each) { return rawValue(each); });
}

std::string_view title(LocalAITask task) {
    switch (task) {
        case LocalAITask::explainError:
            return "Explain Error";
        case LocalAITask::summarizeOutput:
            return "Summarize Output";
        case LocalAITask::naturalLanguageCommand:
            return "Command from Description";
        case LocalAITask::historyQuestion:
            return "Search History";
    }
    return "";
}

// A task added later counts as explain unless it is named here.
CommandModelTask commandModelTask(LocalAITask task) {
    return task == LocalAITask::naturalLanguageCommand ? CommandModelTask::naturalLanguage
                                                       : CommandModelTask::explain;
}

void to_json(nlohmann::json& json, LocalAITask task) {
    json = std::string(rawValue(task));
}

void from_json(const nlohmann::json& json, LocalAITask& task) {
    // The target is assigned after the check, so a string that names no task throws and leaves the
    // caller's value as it was.
    const auto decoded = localAITask(VarekAICore::JSONRead::string(json));
    if (!decoded)
        throw VarekAICore::AIDecodingError(
            VarekAICore::AIDecodingError::Kind::dataCorrupted,
            "Cannot initialize LocalAITask from invalid String value.");
    task = *decoded;
}

std::string_view AIContextPreview::backendLabel() const {
    return backend == CommandModelBackend::mlx ? "On-device \u00B7 llama.cpp" : "On-device \u00B7 system model";
}

}  // namespace OmbryLibrary
