/*
 * Splits an OSC 52 payload into clipboard letter and data, using 'c' when the letter is left out.
 */
#include "osc/OscClipboard.h"

namespace zaririrovi {

std::optional<osc::ClipboardContents> parseClipboard(OscPayload& payload, bool terminatedByBel) {
    // Done before bytes() is read, because growing the buffer may move it.
    if (!payload.appendNul()) {
        return std::nullopt;
    }
    const std::string_view text = payload.bytes();
    if (text.empty()) {
        return std::nullopt;
    }
    if (text[0] == ';') {
        return osc::ClipboardContents{'c', text.substr(1), terminatedByBel};
    }
    // More than one letter before the ';' is refused.
    if (text.size() < 2 || text[1] != ';') {
        return std::nullopt;
    }
    return osc::ClipboardContents{text[0], text.substr(2), terminatedByBel};
}

}  // namespace zaririrovi
