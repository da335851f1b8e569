#include "OmbryLibrary/library/CommandHandoff.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "privacy/redaction/Redactor.h"

namespace OmbryLibrary {
namespace {

bool isForbiddenScalar(UChar32 scalar) {
    return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F) || scalar == 0x2028 ||
           scalar == 0x2029 || (scalar >= 0x202A && scalar <= 0x202E) ||
           (scalar >= 0x2066 && scalar <= 0x2069);
}

bool isBlankScalar(UChar32 scalar) {
    return scalar == '\t' || u_charType(scalar) == U_SPACE_SEPARATOR;
}

struct Scan {
    bool validUTF8 = true;
    bool blank = true;
    bool forbidden = false;
};

Scan scan(std::string_view text) {
    Scan result;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 scalar;
        U8_NEXT(bytes, offset, length, scalar);
        if (scalar < 0) {
            result.validUTF8 = false;
            return result;
        }
        if (!isBlankScalar(scalar)) result.blank = false;
        if (isForbiddenScalar(scalar)) result.forbidden = true;
    }
    return result;
}

}  // namespace

const char* CommandHandoff::Failure::what() const noexcept {
    switch (failureCase()) {
        case CommandHandoffFailureCase::invalid:
            return "Expected ombry://run?command=<percent-encoded command>, with one command "
                   "parameter.";
        case CommandHandoffFailureCase::controls:
            return "External commands must be one line without control or bidirectional override "
                   "characters.";
        case CommandHandoffFailureCase::tooLong:
            return "This external command exceeds the handoff size limit.";
        case CommandHandoffFailureCase::secret:
            return "This URL appears to contain a secret. Use a command template and enter secret "
                   "values locally.";
    }
    return "";
}

std::string CommandHandoff::validated(std::string_view command) {
    if (command.size() > std::size_t{INT32_MAX}) throw Failure(Failure::Case::tooLong);
    const Scan found = scan(command);
    if (!found.validUTF8 || found.blank) throw Failure(Failure::Case::invalid);
    if (command.size() > maximumCommandBytes) throw Failure(Failure::Case::tooLong);
    if (found.forbidden) throw Failure(Failure::Case::controls);
    if (TermPrivacy::Redactor::containsSecrets(command)) throw Failure(Failure::Case::secret);
    return std::string(command);
}

}  // namespace OmbryLibrary
