#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace TermEngine::ShellCommandHintPayload {

// The body of the shell's command-line hint: "7503;1;" and the standard Base64 of the UTF-8
// command line.
inline constexpr std::string_view kPrefix = "7503;1;";
// The longest hint body the core captures for the engine.
inline constexpr std::uint64_t kCaptureLimit = 2048;

// Whether an OSC body is a command-line hint at all.
bool isHint(std::string_view body);

// The command line a hint body carries: none when the Base64 is malformed, the bytes are not
// UTF-8, the line is empty or it holds a control character.
std::optional<std::string> commandLine(std::string_view body);

// Strict standard Base64: a multiple of four characters, "=" fill only at the end, nothing else.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace TermEngine::ShellCommandHintPayload
