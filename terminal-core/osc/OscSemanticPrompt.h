// OSC 133 semantic prompt marks and the options they carry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "osc/OscCommand.h"
#include "osc/SemanticPromptSettings.h"

namespace zaririrovi {

// The mark of an OSC 133 payload: a letter alone, or a letter, ';' and options ("L" only
// alone); none when the payload is no mark.
std::optional<osc::SemanticPrompt> parseSemanticPrompt(std::string_view payload);

// Prompt kinds of the "k" option.
enum class SemanticPromptKind : std::uint8_t {
    initial = 0,
    right = 1,
    continuation = 2,
    secondary = 3
};

// Reads the ';'-separated key=value options of a mark. An option without '=' matches no key;
// malformed values read as absent.
class SemanticPromptOptions {
  public:
    explicit SemanticPromptOptions(std::string_view options) : options_(options) {}

    // The value of the first option with `key`, or none.
    std::optional<std::string_view> find(std::string_view key) const;

    std::optional<SemanticPromptKind> promptKind() const;  // "k"
    // The first "redraw": "1" full, "0" none, "last" the last line.
    std::optional<PromptRedraw> redraw() const;
    // The first valid of the first "click_events", else of the first "cl".
    std::optional<PromptClickMode> clickMode() const;
    // The first option as a signed 32-bit exit status ("D").
    std::optional<std::int32_t> exitStatus() const;
    std::string_view errorText() const;  // "err", empty when absent

    // Decodes the command line of "cmdline" (shell quoting), else "cmdline_url" (percent
    // encoding), into `out`, which must hold at least as many bytes as the options text;
    // returns the decoded length (0 for none or a malformed value). The result is data only.
    std::size_t commandLine(std::span<char> out) const;

  private:
    std::string_view options_;
};

}  // namespace zaririrovi
