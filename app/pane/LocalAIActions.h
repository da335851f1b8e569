// The pane's Explain Error and Summarize Output: one gate that says why local AI may not run in
// the pane now, the last public command and its output made into prompts, the answer panel of
// the pane, and requests whose answers are shown only while the pane may still use local AI
// (checked again after every wait). Nothing runs a command: a proposed command reaches the
// prompt only through "Insert at Prompt". Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <optional>
#include <string>

#include "TermMux/workspace/SessionPrivacyState.h"
#include "TermSession/session/CommandLog.h"

namespace Ombry {

class AIAnswerPanel;
struct LocalAIModels;
class PaneView;

struct LocalAIActions {
    static constexpr const char* privateBlock =
        "Local AI is off while the terminal is private or secure";
    static constexpr const char* promptBlock = "Use Local AI at an empty local shell prompt";
    static constexpr const char* settingBlock =
        "Turn on Ombry \u25B8 Local Prediction Model\u2026 to use on-device AI";
    static constexpr const char* noModelBecause = "No on-device model is available: %1";
    static constexpr const char* noModelBlock =
        "No on-device model is available: choose a GGUF file in Ombry \u25B8 Local Prediction "
        "Model\u2026";
    static constexpr const char* explainNeedsFailure =
        "Explain Error works right after a command failed";
    static constexpr const char* nothingToSummarize =
        "No output from the last command is available to summarize";
    static constexpr const char* promptUnavailable = "The original shell prompt is unavailable";
    static constexpr const char* noAnswer = "The on-device model gave no answer.";
    static constexpr const char* explainTitle = "Why the last command failed";
    static constexpr const char* summaryTitle = "Summary of the last command";
    static constexpr const char* merging = "Merging\u2026";
    static constexpr const char* requestSeparator = "\n\n\u2014 next request \u2014\n\n";
    static constexpr std::int64_t localSummaryBudget = 3000;
    static constexpr std::int64_t systemSummaryBudget = 6000;
    static constexpr std::int64_t maximumSummaryParts = 6;

    static void explainLastError(PaneView& pane);
    static void summarizeLastOutput(PaneView& pane);

    // The models the pane's effects hand its AI actions; null: none (no backend).
    static const LocalAIModels* modelsOf(const PaneView& pane);

    // The message that blocks local AI in the pane now; none when it may run.
    static std::optional<QString> blockReason(PaneView& pane);
    // The re-check after every wait: the panel (when given) still open, secure keyboard entry
    // off, the pane still in a tab, and the pane public under the captured stamp.
    static bool stillAllowed(const QPointer<PaneView>& pane,
                             const TermMux::SessionPrivacyStamp& captured,
                             const AIAnswerPanel* panel);
    // "Insert at Prompt" of an explanation: only at the pane's empty prompt right after the same
    // command; otherwise the toast "The original shell prompt is unavailable".
    static void insertAnswerCommand(const QPointer<PaneView>& pane, const std::string& command,
                                    const TermMux::SessionPrivacyStamp& captured,
                                    const TermSession::CommandLog::Entry& entry);
    // Closes the pane's answer panel (the pane went away or turned private), or only the one about
    // the command that started then (its output was hidden and excluded).
    static void closePanelOf(PaneView& pane);
    static void closePanelOf(PaneView& pane,
                             TermSession::CommandLog::Clock::time_point commandStart);
    // The last component of a folder path ("~" and "/" stay as they are).
    static std::string lastPathComponent(std::string folder);
    // "Reading part i of n…".
    static std::string readingPart(std::size_t index, std::size_t count);
};

}  // namespace Ombry
