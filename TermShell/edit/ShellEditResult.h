// The outcome of one shell edit: applied, refused by the shell, certainly not delivered, or
// possibly delivered (the buffer may or may not have changed).
#pragma once

#include <variant>

namespace TermShell {

struct ShellEditResult {
    // The shell received the request and left its buffer unchanged.
    enum class Refusal { stale, unsupported, expired, invalid };
    // The request never reached the shell.
    enum class NotSent {
        disabled,
        notReady,
        busy,
        closed,
        cancelled,
        wrongSession,
        invalidRequest
    };
    // Part or all of the request may have reached the shell.
    enum class Uncertain { timeout, cancelled, connectionLost, invalidReply };
    struct Applied {
        friend bool operator==(Applied, Applied) = default;
    };

    std::variant<Refusal, NotSent, Uncertain, Applied> value;

    static ShellEditResult refused(Refusal why) { return {why}; }
    static ShellEditResult notSent(NotSent why) { return {why}; }
    static ShellEditResult indeterminate(Uncertain why) { return {why}; }
    static ShellEditResult applied() { return {Applied{}}; }

    friend bool operator==(const ShellEditResult&, const ShellEditResult&) = default;
};

}  // namespace TermShell
