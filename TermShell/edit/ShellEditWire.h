// The line protocol of the shell edit socket. All lines are ASCII, end with LF and separate
// their fields with ";".
//   greeting, shell to application: 1;<reporting id>;READY
//   request, application to shell: 1;<reporting id>;<request id>;<prompt>;<revision>;
//       <issued ms>;<expires ms>;<continuation>;<cursor>;<expected text>;<new buffer>;
//       <new cursor prefix>   (texts as escaped bytes: "x" then "\xHH" per byte)
//   reply, shell to application: 1;<reporting id>;<request id>;<A|S|U|D|X>
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TermShell/edit/ShellBufferEdit.h"
#include "TermShell/edit/ShellEditResult.h"

namespace TermShell::ShellEditWire {

// A request may not be longer than this, LF included: twelve times the text limit plus 512.
inline constexpr std::size_t maximumRequestBytes = 12 * ShellBufferSnapshot::maximumUTF8Count + 512;
// Bytes a greeting or reply may hold before its LF.
inline constexpr std::size_t maximumLineBytes = 255;
// How long after issue a request expires.
inline constexpr std::int64_t expiryMilliseconds = 750;

std::string greeting(std::string_view reportingID);

// "x" followed by "\x" and two lowercase hexadecimal digits for every byte.
std::string escapedBytes(std::string_view bytes);

// The request line, LF included.
std::string request(const ShellBufferEdit& edit, std::string_view requestID,
                    std::int64_t issuedAtMilliseconds);

// The result a reply line (without its LF) stands for, or none when it does not answer this
// request with exactly one known status letter.
std::optional<ShellEditResult> reply(std::string_view line, std::string_view reportingID,
                                     std::string_view requestID);

// A fresh request identifier: a random UUID's hexadecimal digits, lowercase, without hyphens.
std::string newRequestID();

}  // namespace TermShell::ShellEditWire
