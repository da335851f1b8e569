// Fix Last Command's request to the system model: a corrected command and a reason as a
// structured answer, accepted only when the command is a safe single line that differs from
// the failed one. Never fails: every failure or refused answer is no fix.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ai-core/model/AIGenerationRequest.h"
#include "ai-core/runner/AIRunner.h"
#include "platform/async/Async.h"
#include "platform/foundation_models/GeneratedContent.h"
#include "platform/foundation_models/GenerationSchema.h"
#include "OmbryLibrary/ai/RunningSystem.h"

namespace OmbryLibrary {

struct FixCommandModel {
    static constexpr const char* feature = "ombry.fix-last-command";
    static constexpr std::int64_t maximumTokens = 200;
    // "You fix a failed bash command on Debian ...": the shell and the system named.
    static std::string instructions(const RunningSystem& running);

    struct Answer {
        std::string command;
        std::string reason;

        static OmbryFoundationModels::GenerationSchema generationSchema();
        static Answer decode(const OmbryFoundationModels::GeneratedContent& content);
    };

    static const VarekAICore::AIFeatureID& featureID();

    // The trimmed corrected command and the reason as given, or absent.
    static OmbryAsync::Awaitable<std::optional<std::pair<std::string, std::string>>> fix(
        std::string prompt, std::string failedCommand, VarekAICore::AIRunner& runner);
    static OmbryAsync::Awaitable<std::optional<std::pair<std::string, std::string>>> fix(
        std::string prompt, std::string failedCommand);
    // The answer's command trimmed when it passes every test, in order: not empty, not the
    // failed command, at most 500 characters, one line, no control character, no malware sign.
    static std::optional<std::string> acceptedCommand(std::string_view answerCommand,
                                                      std::string_view failedCommand);
};

// Whether any scalar is a C0 control, DEL or a C1 control: a proposed command holding one is
// refused, as the inline completion gate refuses it.
bool hasControlCharacters(std::string_view text);

}  // namespace OmbryLibrary
