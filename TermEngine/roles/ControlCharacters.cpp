// The control-character test for command lines.
#include "TermEngine/roles/ControlCharacters.h"

#include <unicode/utf8.h>

namespace TermEngine {

bool containsControlCharacters(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // An ill-formed sequence is no scalar and so no control character.
        if (c < 0) continue;
        if ((c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c <= 0x9F)) return true;
    }
    return false;
}

}  // namespace TermEngine
