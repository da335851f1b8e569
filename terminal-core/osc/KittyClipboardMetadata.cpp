/*
 * Walks the metadata once from colon to colon, storing views of the values it recognises, then
 * maps the type word to its enum value. The returned views point into the caller's text, which
 * must outlive them.
 */
#include "osc/KittyClipboardMetadata.h"

namespace zaririrovi {

std::optional<KittyClipboardMetadata> parseKittyClipboardMetadata(
    std::string_view metadata) noexcept {
    KittyClipboardMetadata out;
    // Kept as text until the loop ends, so only the last type is judged: "type=foo:type=read" is a
    // read.
    std::optional<std::string_view> type;
    size_t start = 0;
    while (true) {
        const size_t colon = metadata.find(':', start);
        const std::string_view field = metadata.substr(
            start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        // The first '=' splits the field, leaving base64 padding in the value: "pw=ab==" yields
        // "ab==".
        const size_t equals = field.find('=');
        // Empty metadata and a trailing ':' both produce an empty field and are refused here;
        // unknown keys with an '=' are passed over below.
        if (field.empty() || equals == std::string_view::npos) return std::nullopt;
        const std::string_view key = field.substr(0, equals);
        const std::string_view value = field.substr(equals + 1);
        if (key == "type") type = value;
        else if (key == "loc") out.loc = value;
        else if (key == "id") out.id = value;
        else if (key == "mime") out.mime = value;
        else if (key == "pw") out.password = value;
        else if (key == "name") out.name = value;
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (!type) return std::nullopt;
    if (*type == "read") out.type = KittyClipboardType::read;
    else if (*type == "walias") out.type = KittyClipboardType::walias;
    else if (*type == "wdata") out.type = KittyClipboardType::wdata;
    else if (*type == "write") out.type = KittyClipboardType::write;
    else return std::nullopt;
    return out;
}

}  // namespace zaririrovi
