#include "OmbryLibrary/library/CommandHandoff.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>

#include "privacy/redaction/Redactor.h"

namespace OmbryLibrary {
namespace {

bool isForbiddenScalar(UChar32 scalar) {
    // Control characters, line and paragraph separators, and the direction embeddings, overrides
    // and isolates. TAB is below 0x20 and so is forbidden here, although isBlankScalar() counts it
    // as blank.
    return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F) || scalar == 0x2028 ||
           scalar == 0x2029 || (scalar >= 0x202A && scalar <= 0x202E) ||
           (scalar >= 0x2066 && scalar <= 0x2069);
}

bool isBlankScalar(UChar32 scalar) {
    return scalar == '\t' || u_charType(scalar) == U_SPACE_SEPARATOR;
}

// What one pass over a text finds. An empty text stays blank. After malformed UTF-8 the pass
// stops, so the other two fields mean something only while validUTF8 is true.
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
        // Moves offset past the character and yields a negative scalar for an ill-formed sequence.
        // The offsets are 32-bit, so a longer text must be turned away before it gets here.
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

using Case = CommandHandoffFailureCase;

constexpr std::string_view productionScheme = "ombry";
constexpr std::string_view developmentScheme = "ombry-dev";
constexpr std::string_view runHost = "run";
constexpr std::string_view commandName = "command";

bool isSchemeByte(char byte, bool first) {
    // The cast matters: the character class functions are undefined for negative values, which a
    // plain char can hold.
    const auto c = static_cast<unsigned char>(byte);
    if (std::isalpha(c)) return true;
    return !first && (std::isdigit(c) || byte == '+' || byte == '-' || byte == '.');
}

// A byte the generic URL syntax allows anywhere after the scheme (unreserved, reserved, "%").
bool isURLByte(char byte) {
    const auto c = static_cast<unsigned char>(byte);
    if (std::isalnum(c)) return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(byte) != std::string_view::npos;
}

int hexValue(char byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
}

// Percent-decodes a query name or value; a plus sign stays a plus sign. None when an escape is
// malformed or the result is not UTF-8.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded.push_back(text[index]);
            continue;
        }
        // Both digits must exist. "%4" fails because 0 + 2 reaches its size of 2; "%41" passes and
        // gives 4 × 16 + 1 = 65, "A".
        if (index + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[index + 1]);
        const int low = hexValue(text[index + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded.push_back(static_cast<char>(high * 16 + low));
        index += 2;
    }
    // Only the whole result can be tested, since one character may span several escapes, as
    // "%C3%A9" does for "é".
    if (!scan(decoded).validUTF8) return std::nullopt;
    return decoded;
}

[[noreturn]] void refuse() {
    throw CommandHandoff::Failure(Case::invalid);
}

// The command parameter's raw value of a URL in the route's form.
std::string_view rawCommandValue(std::string_view url, std::string_view scheme) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) refuse();
    for (std::size_t index = 0; index < colon; ++index)
        if (!isSchemeByte(url[index], index == 0)) refuse();
    // A literal space, quote or backslash ends the parse here; such characters have to arrive
    // percent-encoded.
    if (!std::all_of(url.begin() + colon + 1, url.end(), isURLByte)) refuse();
    std::string lowered(url.substr(0, colon));
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowered != scheme) refuse();

    auto rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) refuse();
    rest.remove_prefix(2);
    const auto fragment = rest.find('#');
    if (fragment != std::string_view::npos) refuse();
    const auto question = rest.find('?');
    if (question == std::string_view::npos) refuse();
    const auto hierarchy = rest.substr(0, question);
    const auto query = rest.substr(question + 1);

    // The authority runs to the path; "run" alone leaves no room for a user, password or port.
    const auto slash = hierarchy.find('/');
    const auto authority = hierarchy.substr(0, slash);
    const auto path =
        slash == std::string_view::npos ? std::string_view{} : hierarchy.substr(slash);
    if (authority != runHost) refuse();
    if (!path.empty() && path != "/") refuse();

    // One "&" anywhere refuses the URL, even at the end, which holds it to a single parameter.
    // "%26" passes and decodes to "&" in the command.
    if (query.empty() || query.find('&') != std::string_view::npos) refuse();
    // The first "=" divides name from value, so "command=a=b" yields "a=b".
    const auto equals = query.find('=');
    if (equals == std::string_view::npos) refuse();
    // The name is decoded before it is compared, so "%63ommand" also counts as "command".
    const auto name = percentDecoded(query.substr(0, equals));
    if (!name || *name != commandName) refuse();
    // A view into the caller's URL, valid only as long as that text. An empty value is let through
    // here and refused as blank by validated().
    return query.substr(equals + 1);
}

}  // namespace

std::string_view CommandHandoff::rawValue(Route route) {
    return route == Route::production ? productionScheme : developmentScheme;
}

std::optional<CommandHandoff::Route> CommandHandoff::routeFromRawValue(std::string_view raw) {
    if (raw == productionScheme) return Route::production;
    if (raw == developmentScheme) return Route::development;
    return std::nullopt;
}

std::optional<CommandHandoff::Route> CommandHandoff::routeForBundleIdentifier(
    std::string_view identifier) {
    if (identifier == "com.vareklab.ombry") return Route::production;
    if (identifier == "com.vareklab.ombry.dev") return Route::development;
    return std::nullopt;
}

std::string CommandHandoff::expectedFormText(Route route) {
    return "Expected " + std::string(rawValue(route)) +
           "://run?command=<percent-encoded command>, with one command parameter.";
}

CommandHandoff::CommandHandoff(std::string_view url, Route route) {
    // Measured on the encoded URL before any parsing; the decoded command has its own limit in
    // validated().
    if (url.size() > maximumURLBytes) throw Failure(Case::tooLong);
    const auto value = percentDecoded(rawCommandValue(url, rawValue(route)));
    if (!value) refuse();
    command = validated(*value);
}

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
    // scan() narrows the length to 32 bits, so this test has to run first.
    if (command.size() > std::size_t{INT32_MAX}) throw Failure(Failure::Case::tooLong);
    const Scan found = scan(command);
    // The order of the tests decides which failure is reported when several apply. A lone TAB is
    // blank and gives invalid, while a lone line feed is not blank and gives controls.
    if (!found.validUTF8 || found.blank) throw Failure(Failure::Case::invalid);
    if (command.size() > maximumCommandBytes) throw Failure(Failure::Case::tooLong);
    if (found.forbidden) throw Failure(Failure::Case::controls);
    // Runs on the decoded text, so percent-encoding in the URL does not hide a secret from the
    // check.
    if (TermPrivacy::Redactor::containsSecrets(command)) throw Failure(Failure::Case::secret);
    return std::string(command);
}

}  // namespace OmbryLibrary
