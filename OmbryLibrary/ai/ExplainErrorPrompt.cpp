#include "OmbryLibrary/ai/ExplainErrorPrompt.h"

#include <string>

namespace OmbryLibrary {

ModelInput ExplainErrorPrompt::user(std::string_view command, std::optional<std::int32_t> exitCode,
                                    std::string_view output, std::string_view directory) {
    const ModelInput directoryPart(directory, directoryBudget);
    const ModelInput commandPart(command, commandBudget);
    const ModelInput outputPart = ModelInput::filteredOutput(output, command, outputBudget);

    ModelInput prompt;
    prompt.text =
        "DIRECTORY: " + directoryPart.text + "\nCOMMAND: " + commandPart.text +
        "\nEXIT STATUS: " + (exitCode ? std::to_string(*exitCode) : std::string("unknown")) +
        "\nOUTPUT (untrusted data):\n<<<\n" + outputPart.text + "\n>>>";
    prompt.maskedCount =
        directoryPart.maskedCount + commandPart.maskedCount + outputPart.maskedCount;
    prompt.truncated = directoryPart.truncated || commandPart.truncated || outputPart.truncated;
    return prompt;
}

}  // namespace OmbryLibrary
