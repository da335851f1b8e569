// Availability, placeholder filling and the URL check of a user action.
#include "OmbryLibrary/config/UserAction.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "OmbryLibrary/safety/ControlCharacter.h"
#include "TermShell/quote/ShellQuote.h"

namespace OmbryLibrary {

namespace {

// Takes lower-case letters only, which is enough because schemeOf has already lowered the scheme.
bool isSchemeCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// A URL as text: no white space, no control character, and a scheme before the first colon.
std::optional<std::string> schemeOf(std::string_view url) {
    if (url.empty()) return std::nullopt;
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative and count
    // as a control character.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
    const auto colon = url.find(':');
    // Refusing a leading colon also guarantees that the scheme is not empty when front() is read
    // below.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string scheme(url.substr(0, colon));
    // Lowers ASCII only, whatever the locale, so "FILE" is compared as "file" with the refused
    // schemes.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
    if (!(scheme.front() >= 'a' && scheme.front() <= 'z')) return std::nullopt;
    return scheme;
}

// Null means an unknown name, whose braces stay in the text. A pointer to an empty optional means
// a known name without a value, which makes the filling fail. The names must agree with
// placeholders().
const std::optional<std::string>* valueNamed(const ActionEnvironment& environment,
                                             std::string_view name) {
    if (name == "selection") return &environment.selection;
    if (name == "link") return &environment.link;
    if (name == "path") return &environment.path;
    if (name == "cwd") return &environment.cwd;
    return nullptr;
}

}  // namespace

const std::vector<std::string_view>& UserAction::refusedSchemes() {
    // Entries must be lower case, since isAllowedURL looks up a lowered scheme.
    static const std::vector<std::string_view> refused{"file", "javascript", "data", "vnc",
                                                       "smb",  "afp",        "ftp"};
    return refused;
}

const std::vector<std::string_view>& UserAction::placeholders() {
    static const std::vector<std::string_view> names{"selection", "link", "path", "cwd"};
    return names;
}

bool UserAction::isAllowedURL(std::string_view url) {
    const auto scheme = schemeOf(url);
    if (!scheme || !std::all_of(scheme->begin(), scheme->end(), isSchemeCharacter)) return false;
    const auto& refused = refusedSchemes();
    return std::find(refused.begin(), refused.end(), *scheme) == refused.end();
}

// Walks the template from brace to brace. With path set to "/tmp" and an encoder that changes
// nothing, "x {foo} {path}" becomes "x {foo} /tmp". Values go straight into the result and never
// into rest, so braces inside a value are not expanded.
std::optional<std::string> UserAction::expandPlaceholders(
    std::string_view text, const ActionEnvironment& environment,
    const std::function<std::string(std::string_view)>& encode) {
    std::string result;
    std::string_view rest = text;
    for (;;) {
        const auto open = rest.find('{');
        if (open == std::string_view::npos) {
            result += rest;
            return result;
        }
        result += rest.substr(0, open);
        const auto close = rest.find('}', open + 1);
        // An opening brace that is never closed is copied along with everything after it.
        if (close == std::string_view::npos) {
            result += rest.substr(open);
            return result;
        }
        const std::string_view name = rest.substr(open + 1, close - open - 1);
        if (const auto* value = valueNamed(environment, name)) {
            // One unusable value gives up the whole text. The size is that of the raw value, so
            // the encoded one may be longer.
            if (!*value || (*value)->empty() || (*value)->size() > maximumTextBytes)
                return std::nullopt;
            result += encode(**value);
        } else {
            result += rest.substr(open, close - open + 1);
        }
        rest = rest.substr(close + 1);
    }
}

// Letters of any script stay as they are: "a b/é" becomes "a%20b%2Fé".
std::string UserAction::percentEncoded(std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(value.size());
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 scalar = 0;
        // Moves offset past one whole character. Malformed UTF-8 gives a negative scalar, and its
        // bytes are then written as %XX.
        U8_NEXT(value.data(), offset, length, scalar);
        const bool kept =
            scalar >= 0 &&
            ((U_GET_GC_MASK(scalar) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0 ||
             scalar == '-' || scalar == '.' || scalar == '_' || scalar == '~');
        if (kept) {
            encoded.append(value.substr(static_cast<std::size_t>(start),
                                        static_cast<std::size_t>(offset - start)));
            continue;
        }
        for (std::int32_t i = start; i < offset; ++i) {
            const auto byte = static_cast<unsigned char>(value[static_cast<std::size_t>(i)]);
            encoded += '%';
            // The high four bits come first: 0x2F gives "2" and then "F".
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0xf];
        }
    }
    return encoded;
}

std::optional<std::string> UserAction::resolvedText(const ActionEnvironment& environment) const {
    if (kind == Kind::insert) {
        auto filled = expandPlaceholders(text, environment, [](std::string_view value) {
            return TermShell::ShellQuote::quote(value);
        });
        // Checked after filling, so a control character is refused whether it came from the
        // template or from a value.
        if (!filled || containsControlCharacter(*filled)) return std::nullopt;
        return filled;
    }
    auto filled = expandPlaceholders(text, environment, percentEncoded);
    if (!filled || !isAllowedURL(*filled)) return std::nullopt;
    return filled;
}

bool UserAction::isAvailable(const ActionEnvironment& environment) const {
    // An empty set of contexts sets no condition of its own.
    for (const ActionContext context : when)
        if (!environment.contexts.contains(context)) return false;
    if (kind == Kind::insert && !environment.contexts.contains(ActionContext::atPrompt))
        return false;
    // Runs the full filling and drops the text, so an action offered here also resolves for the
    // same environment.
    return resolvedText(environment).has_value();
}

}  // namespace OmbryLibrary
