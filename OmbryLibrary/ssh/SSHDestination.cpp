// The destination rule.
#include "OmbryLibrary/ssh/SSHDestination.h"

#include "OmbryLibrary/ssh/SSHTarget.h"

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary::SSHDestination {

bool isValid(std::string_view destination) {
    // The empty test must come first, because front() needs a character. ssh would read a leading
    // "-" as an option.
    if (destination.empty() || destination.front() == '-') return false;
    if (VarekAICore::graphemeCount(destination) > maximumLength) return false;
    // "ann@box@x" splits into "ann" and "box@x", so the host rule judges the second "@".
    const std::size_t at = destination.find('@');
    if (at == std::string_view::npos) return SSHTarget::isValidHost(destination);
    return SSHTarget::isValidUser(destination.substr(0, at)) && SSHTarget::isValidHost(destination.substr(at + 1));
}

}  // namespace OmbryLibrary::SSHDestination
