// Rules for text that crosses between the application and an integrated shell: reporting
// identifiers, UTF-8 validity and the control characters a command line may not hold.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace TermShell::ShellText {

// Bytes of a reporting identifier: 32 lowercase hexadecimal characters.
inline constexpr std::size_t reportingIDLength = 32;

// Exactly 32 bytes, each '0'-'9' or 'a'-'f'.
bool isReportingID(std::string_view text);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUTF8(std::string_view bytes);

// True when the valid UTF-8 text holds a control character other than TAB and LF: anything in
// U+0000-U+001F but those two, and U+007F-U+009F.
bool holdsForbiddenControl(std::string_view text);

// True when the offset lies within the valid UTF-8 text and not inside a character.
bool isCharacterBoundary(std::string_view text, std::size_t offset);

// The value of one hexadecimal digit (either case), or -1.
int hexDigitValue(char digit);

// "%" and two hexadecimal digits (either case) decoded to their byte, every other byte kept.
// None when a "%" is not followed by two hexadecimal digits or the result passes the limit.
std::optional<std::string> percentDecoded(std::string_view text,
                                          std::size_t limit = std::string::npos);

}  // namespace TermShell::ShellText
