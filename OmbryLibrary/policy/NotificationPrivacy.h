// What a desktop notification of a pane may say: the title and body posted for a program's own
// notification or a finished command. Content shows only when the user allowed it; secrets are
// redacted, control and direction-override characters dropped and each text cut to its first
// 512 user-perceived characters. Pure, safe from any thread.
//
// Invariants: a finished command's body never holds the command; a command that begins with
// white space is never shown; every text produced is valid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace OmbryLibrary::NotificationPrivacy {

inline constexpr std::size_t maximumCharacters = 512;
// Ten years of 365 days: the longest duration a body names.
inline constexpr std::int64_t maximumSeconds = 315'360'000;
inline constexpr std::string_view productTitle = "Ombry";
inline constexpr std::string_view hiddenProgramBody =
    "A terminal session requested your attention.";

struct ProgramNotification {
    std::string title;
    std::string body;
};
struct CommandFinished {
    std::string command;
    std::optional<std::int32_t> exitCode;
    double elapsed = 0;  // seconds
};
using Event = std::variant<ProgramNotification, CommandFinished>;

struct Preview {
    std::string title;
    std::string body;
    friend bool operator==(const Preview&, const Preview&) = default;
};

// None when suppressed. `source`: where the pane runs (a remote pane's SSH target);
// `fallbackTitle`: the title of a program notification that sent an empty one.
std::optional<Preview> preview(const Event& event, bool suppressed, bool showContent,
                               const std::optional<std::string>& source,
                               std::string_view fallbackTitle);

// The pieces of a finished command's body: "succeeded", "failed (exit N)" or "finished", and
// "N s", "N min N s" or "N h N min".
std::string status(std::optional<std::int32_t> exitCode);
std::string duration(double elapsed);

// Redacted, without control and direction-override characters, at most 512 characters.
std::string cleaned(std::string_view text);

}  // namespace OmbryLibrary::NotificationPrivacy
