// The check of names from hosts before they name local files, and their shown form.
#include "OmbryLibrary/files/SafeLocalName.h"

#include "OmbryLibrary/safety/DisguisingCharacters.h"
#include "OmbryLibrary/sftp/SFTPWireTypes.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Calls visit(scalar, refused) for each scalar of the name: a disguising one, or a space at the
// end, which a file manager shows as nothing.
template <typename Visit>
void forEachNameScalar(std::string_view name, Visit visit) {
    std::optional<std::pair<char32_t, bool>> held;
    forEachShownScalar(name, [&](char32_t scalar, bool disguising) {
        if (held) visit(held->first, held->second);
        held.emplace(scalar, disguising);
    });
    if (held) visit(held->first, held->second || held->first == U' ');
}

}  // namespace

bool isSafeLocalName(std::string_view name) {
    if (!SFTP::isSafeEntryName(name) || !VarekAICore::isValidUTF8(name)) return false;
    bool safe = true;
    // The listing decodes bytes that are not UTF-8 as U+FFFD: such a name is not the host's.
    forEachNameScalar(name, [&](char32_t scalar, bool refused) {
        if (refused || scalar == replacementCharacter) safe = false;
    });
    return safe;
}

std::string displayedName(std::string_view name) {
    std::string shown;
    forEachNameScalar(name, [&](char32_t scalar, bool refused) {
        if (refused)
            shown += escapedScalar(scalar);
        else
            VarekAICore::appendScalar(shown, scalar);
    });
    return shown;
}

}  // namespace OmbryLibrary
