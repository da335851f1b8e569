// The request of Explain Error: the fixed system instructions and the user prompt that frames
// the failed command and its output as untrusted data. Every part passes the model input filter.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "OmbryLibrary/ai/ModelInput.h"
#include "OmbryLibrary/ai/RunningSystem.h"

namespace OmbryLibrary {

struct ExplainErrorPrompt {
    // The instructions, naming the shell and the system the command ran on.
    static std::string system(const RunningSystem& running);

    // Budgets in characters; the directory and the command lose their end, the output its middle.
    static constexpr std::int64_t directoryBudget = 120;
    static constexpr std::int64_t commandBudget = 600;
    static constexpr std::int64_t outputBudget = 2400;

    // The output of a command that reads secrets is withheld whole; an absent exit status reads
    // "unknown". maskedCount and truncated cover all three parts.
    static ModelInput user(std::string_view command, std::optional<std::int32_t> exitCode,
                           std::string_view output, std::string_view directory);
};

}  // namespace OmbryLibrary
