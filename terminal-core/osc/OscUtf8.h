// UTF-8 checks shared by the OSC parsers and handlers.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zaririrovi {

// The bytes when they are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF), otherwise none.
std::optional<std::string_view> validateUtf8(std::string_view bytes);

// True when the bytes are well-formed UTF-8 holding no C0 control, DEL or C1 control.
bool isEscapeCodeSafeUtf8(std::string_view bytes);

// The longest prefix of `bytes` of at most `limit` bytes that does not end inside a multi-byte
// character; used when a title or working directory is cut to its length limit.
std::string_view truncateUtf8(std::string_view bytes, std::size_t limit);

}  // namespace zaririrovi
