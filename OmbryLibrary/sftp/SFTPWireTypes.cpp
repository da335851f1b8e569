// Raw values of the wire's enumerations, and the entry name check.
#include "OmbryLibrary/sftp/SFTPWireTypes.h"

#include <array>
#include <string_view>

#include "OmbryLibrary/ssh/NameCharacters.h"

namespace OmbryLibrary::SFTP {

std::optional<PacketType> packetType(std::uint8_t raw) {
    // Each number in these ranges has an enumerator, so the cast yields a named value; 21 to 100,
    // for example, give none.
    if ((raw >= 1 && raw <= 20) || (raw >= 101 && raw <= 105) || raw == 200 || raw == 201)
        return static_cast<PacketType>(raw);
    return std::nullopt;
}

std::optional<StatusCode> statusCode(std::uint32_t raw) {
    // The codes run from 0 to 8 without a gap, so the upper bound is the only check needed.
    if (raw > static_cast<std::uint32_t>(StatusCode::unsupported)) return std::nullopt;
    return static_cast<StatusCode>(raw);
}

std::string statusCodeText(std::uint32_t raw) {
    // Indexed by the raw code, so the order must match StatusCode: 2 gives "noSuchFile", while 9
    // is past the table and gives "status 9".
    static constexpr std::array<std::string_view, 9> names = {
        "ok",         "eof",          "noSuchFile",     "permissionDenied", "failure",
        "badMessage", "noConnection", "connectionLost", "unsupported"};
    if (raw < names.size()) return std::string(names[raw]);
    return "status " + std::to_string(raw);
}

bool isSafeEntryName(std::string_view name) {
    // The dots are compared with the whole name: ".profile" passes, ".." does not.
    return !name.empty() && name != "." && name != ".." && !containsInvalidFileNameCharacter(name);
}

}  // namespace OmbryLibrary::SFTP
