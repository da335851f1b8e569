// What an answer panel shows while a model works and after: the headline, the context that was
// sent, a progress line (while present the answer is not shown), the answer, and an optional
// proposed command with its risk and what "Insert at Prompt" does. Main thread only; every
// change is announced through changed().
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "OmbryLibrary/ai/LocalAITask.h"
#include "OmbryLibrary/safety/RiskAssessment.h"

namespace Ombry {

class AIAnswerModel final : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* thinkingStatus = "Thinking on this computer\u2026";

    using InsertHandler = std::function<void(const std::string& command)>;

    // The final answer: the progress line goes away.
    struct Answer {
        std::string text;
        std::optional<std::string> command;
        std::optional<OmbryLibrary::RiskAssessment> risk;
        InsertHandler onInsert;
    };

    AIAnswerModel(std::string title, OmbryLibrary::AIContextPreview preview);

    const std::string& title() const { return title_; }
    const OmbryLibrary::AIContextPreview& preview() const { return preview_; }
    const std::optional<std::string>& status() const { return status_; }
    const std::string& text() const { return text_; }
    const std::optional<std::string>& command() const { return command_; }
    const std::optional<OmbryLibrary::RiskAssessment>& risk() const { return risk_; }
    const InsertHandler& onInsert() const { return onInsert_; }

    void setStatus(std::optional<std::string> status);
    void show(Answer answer);

  Q_SIGNALS:
    void changed();

  private:
    std::string title_;
    OmbryLibrary::AIContextPreview preview_;
    std::optional<std::string> status_ = std::string(thinkingStatus);
    std::string text_;
    std::optional<std::string> command_;
    std::optional<OmbryLibrary::RiskAssessment> risk_;
    InsertHandler onInsert_;
};

}  // namespace Ombry
