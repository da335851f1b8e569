/*
 * Carries one report at a time from the engine to its session, as a variant with one alternative
 * per kind of report. TerminalEngine::publish wraps a payload in an Event and hands it to onEvent,
 * and the receiver picks out its case with as(). The cases own their strings, so an event can be
 * kept after the callback returns. Equality is defaulted throughout, so whole events compare by
 * case and then by content.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "TermEngine/tracking/CommandOutcome.h"

namespace TermEngine {

// What an engine reports to its session. Texts are UTF-8, invalid input replaced by U+FFFD.
struct Event {
    struct TitleChanged {
        std::string title;
        friend bool operator==(const TitleChanged&, const TitleChanged&) = default;
    };
    struct PwdChanged {
        std::string directory;
        friend bool operator==(const PwdChanged&, const PwdChanged&) = default;
    };
    struct CommandStarted {
        std::string commandLine;  // possibly empty
        friend bool operator==(const CommandStarted&, const CommandStarted&) = default;
    };
    struct CommandFinished {
        // Absent when the end mark carried no exit status, which is not the same as 0.
        std::optional<std::int32_t> exitCode;
        friend bool operator==(const CommandFinished&, const CommandFinished&) = default;
    };
    struct Notification {
        std::string title;
        std::string body;
        friend bool operator==(const Notification&, const Notification&) = default;
    };
    struct Progress {
        ProgressState state;
        friend bool operator==(const Progress&, const Progress&) = default;
    };
    struct ClipboardWrite {
        std::string text;
        friend bool operator==(const ClipboardWrite&, const ClipboardWrite&) = default;
    };
    struct Bell {
        friend bool operator==(const Bell&, const Bell&) = default;
    };
    struct PromptStarted {
        friend bool operator==(const PromptStarted&, const PromptStarted&) = default;
    };
    struct InputStarted {
        friend bool operator==(const InputStarted&, const InputStarted&) = default;
    };

    using Payload =
        std::variant<TitleChanged, PwdChanged, CommandStarted, CommandFinished, Notification,
                     Progress, ClipboardWrite, Bell, PromptStarted, InputStarted>;
    // A default-constructed Event holds TitleChanged with an empty title, the variant's first
    // alternative.
    Payload payload;

    // Null when another case is held. The pointer leads into this event and must not outlive it.
    template <typename Case>
    const Case* as() const {
        return std::get_if<Case>(&payload);
    }
    friend bool operator==(const Event&, const Event&) = default;
};

}  // namespace TermEngine
