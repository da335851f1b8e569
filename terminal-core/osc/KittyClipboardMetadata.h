// The metadata of an OSC 5522 command: ':'-separated key=value fields, nothing trimmed, keys
// case-sensitive, the last occurrence of a key winning. An empty field, a field without '=',
// no "type" or a type other than the four words makes the whole command invalid.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zaririrovi {

enum class KittyClipboardType : uint8_t { read = 0, walias = 1, wdata = 2, write = 3 };

struct KittyClipboardMetadata {
    KittyClipboardType type = KittyClipboardType::read;
    std::optional<std::string_view> loc;
    std::optional<std::string_view> id;
    std::optional<std::string_view> mime;      // base64
    std::optional<std::string_view> password;  // "pw", base64
    std::optional<std::string_view> name;      // base64
};

std::optional<KittyClipboardMetadata> parseKittyClipboardMetadata(
    std::string_view metadata) noexcept;

}  // namespace zaririrovi
