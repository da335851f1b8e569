/*
 * Makes, reads and prints 16-byte UUIDs through libuuid.
 */
#include "ai-core/base/UUID.h"

#include <uuid/uuid.h>

namespace VarekAICore {

UUID UUID::random() {
    UUID made;
    uuid_generate_random(made.bytes.data());
    return made;
}

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    // uuid_parse needs a terminated C string, which a string_view does not promise, so the 36
    // characters are copied with room for the NUL.
    char buffer[37];
    text.copy(buffer, 36);
    buffer[36] = '\0';
    UUID made;
    if (uuid_parse(buffer, made.bytes.data()) != 0) return std::nullopt;
    return made;
}

std::string UUID::text() const {
    char buffer[37];
    uuid_unparse_upper(bytes.data(), buffer);
    return std::string(buffer, 36);
}

}  // namespace VarekAICore
