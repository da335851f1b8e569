// Text of an editor document to and from the bytes of its encoding (without byte-order mark).
// Nothing is ever replaced or dropped: a byte sequence that does not decode, or a character the
// encoding cannot hold, gives nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/files/EditorDocument.h"

namespace OmbryLibrary::DocumentTextCodec {

// UTF-8 text of the body, or nothing when the body is not valid in the encoding.
std::optional<std::string> decode(std::string_view body, EditorDocument::Encoding encoding);
// The body of the UTF-8 text in the encoding, or nothing when the encoding cannot hold it.
std::optional<std::string> encode(std::string_view text, EditorDocument::Encoding encoding);

}  // namespace OmbryLibrary::DocumentTextCodec
