// OSC 133: the mark applied to the terminal, then the host told what started or ended.
#include "base/CoreLog.h"
#include "osc/OscSemanticPrompt.h"
#include "stream/TerminalStreamHandler.h"
#include "terminal/Terminal.h"

namespace zaririrovi {
namespace {

// The decoded command line of an output mark, in a buffer from the terminal's allocator as
// large as the options text (the decoded line is never longer). Empty without options, for a
// malformed value, or when the buffer cannot be had.
class CommandLineBuffer final {
public:
    CommandLineBuffer(Allocator& allocator, const SemanticPromptOptions& options,
                      size_t optionsLength) noexcept
        : allocator_(allocator), capacity_(optionsLength) {
        if (capacity_ == 0) return;
        data_ = allocator_.allocateArray<char>(capacity_);
        if (data_ == nullptr) {
            logMessage(LogLevel::warning, LogScope::streamTerminal,
                       "error allocating semantic prompt command line err=",
                       CoreError::outOfMemory);
            return;
        }
        length_ = options.commandLine(std::span<char>(data_, capacity_));
    }
    ~CommandLineBuffer() { allocator_.deallocateArray(data_, capacity_); }
    CommandLineBuffer(const CommandLineBuffer&) = delete;
    CommandLineBuffer& operator=(const CommandLineBuffer&) = delete;

    std::string_view text() const noexcept { return {data_, length_}; }

private:
    Allocator& allocator_;
    size_t capacity_;
    char* data_ = nullptr;
    size_t length_ = 0;
};

}  // namespace

void TerminalStreamHandler::semanticPrompt(const osc::SemanticPrompt& command) noexcept {
    if (!succeeded(terminal_->semanticPrompt(command), "semantic_prompt")) return;
    if (!host.semanticPromptReport) return;

    const SemanticPromptOptions options(command.options);
    SemanticPromptRecord record;
    switch (command.action) {
        case SemanticPromptAction::freshLine:
            return;
        case SemanticPromptAction::newPrompt:
        case SemanticPromptAction::newCommand:
        case SemanticPromptAction::promptStart:
            record.kind = SemanticPromptEvent::promptStarted;
            if (const auto kind = options.promptKind()) record.promptKind = static_cast<uint32_t>(*kind);
            break;
        case SemanticPromptAction::inputStart:
        case SemanticPromptAction::inputStartUntilEol:
            record.kind = SemanticPromptEvent::inputStarted;
            break;
        case SemanticPromptAction::outputStart: {
            const CommandLineBuffer commandLine(terminal_->allocator(), options,
                                                command.options.size());
            record.kind = SemanticPromptEvent::outputStarted;
            record.commandLine = commandLine.text();
            host.semanticPromptReport(record);
            return;
        }
        case SemanticPromptAction::commandEnd: {
            record.kind = SemanticPromptEvent::commandEnded;
            const auto status = options.exitStatus();
            record.exitStatusPresent = status.has_value();
            record.exitStatus = status.value_or(0);
            record.errorText = options.errorText();
            break;
        }
    }
    host.semanticPromptReport(record);
}

}  // namespace zaririrovi
