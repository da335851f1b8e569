// The check of names from hosts before they name local files.
#include "OmbryLibrary/files/SafeLocalName.h"

#include <algorithm>

#include "OmbryLibrary/sftp/SFTPWireTypes.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

// C1 controls are U+0080 to U+009F: the lead byte 0xC2 followed by 0x80 to 0x9F.
bool containsC1Control(std::string_view name) {
    for (std::size_t at = 0; at + 1 < name.size(); ++at)
        if (static_cast<unsigned char>(name[at]) == 0xC2 &&
            static_cast<unsigned char>(name[at + 1]) <= 0x9F)
            return true;
    return false;
}

}  // namespace

bool isSafeLocalName(std::string_view name) {
    if (!SFTP::isSafeEntryName(name) || !VarekAICore::isValidUTF8(name)) return false;
    const bool hasControl = std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    // The listing decodes bytes that are not UTF-8 as U+FFFD: such a name is not the host's.
    return !hasControl && !containsC1Control(name) && name.find("\xEF\xBF\xBD") == name.npos;
}

}  // namespace OmbryLibrary
