// The placeholder language of saved commands. A template is a command line in which
// placeholders ask for values just before the line is inserted:
//   {{name}}  {{name:default}}  {{name|option|option}}  {{@path}}  {{!secret}}
//   {field:Name}  {choice:Name|option|option}
// One ICU pattern (placeholderPattern) finds them; text that does not match stays literal and
// asks for nothing. Parsing never fails. Offsets are UTF-16 code units of the template.
//
// Everything here is pure and may run on any thread; the compiled pattern is made once.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace OmbryLibrary::CommandTemplate {

// The pattern, exactly; its length is placeholderPatternLength characters.
inline constexpr std::u16string_view placeholderPattern =
    u"\\{\\{\\s*([@!]?)([A-Za-z0-9_\\-\\p{L} ]+?)\\s*(?::([^}]*)|((?:\\|[^}|]*)+))?\\}\\}"
    u"|\\{(field|choice):([^{}|\\n]{1,100})((?:\\|[^{}|\\n]*)*)\\}";
inline constexpr std::size_t placeholderPatternLength = 129;
static_assert(placeholderPattern.size() == placeholderPatternLength);

// What a secret value shows as in a redacted preview, whatever its length.
inline constexpr std::string_view redactedSecret = "\u2022\u2022\u2022\u2022\u2022\u2022";
// What a secret placeholder becomes for the store's secret check.
inline constexpr std::string_view maskedSecret = "''";

// The kind of a field. Equal when the same kind and, for a choice, the same options in order.
struct Kind {
    enum class Case { text, choice, path, secret };
    Case kindCase = Case::text;
    std::vector<std::string> options;  // only for a choice

    static Kind text() { return {}; }
    static Kind choice(std::vector<std::string> options) {
        return {Case::choice, std::move(options)};
    }
    static Kind path() { return {Case::path, {}}; }
    static Kind secret() { return {Case::secret, {}}; }

    friend bool operator==(const Kind& a, const Kind& b);
};

// One field a template asks for.
struct Field {
    std::string name;
    std::string defaultValue;  // empty when the placeholder gives none
    Kind kind;

    // The options of a choice field; empty for every other kind.
    const std::vector<std::string>& choices() const { return kind.options; }

    // Names, defaults and options compare as canonically equivalent text.
    friend bool operator==(const Field& a, const Field& b);
};

// Values by field name; names are matched as canonically equivalent text.
using Values = std::map<std::string, std::string, std::less<>>;

// The fields in order of first appearance, one per name (canonically equivalent names are one
// name; letter case counts). Later occurrences of a name add nothing.
std::vector<Field> fields(std::string_view templateText);

// The template with every placeholder replaced by its value: the given value when not empty,
// else this occurrence's own default; control characters (below U+0020 and U+007F) removed from
// it; quoted for the shell when the name's first occurrence is a path; six bullets for a
// non-empty secret when redactSecrets is set. Text outside placeholders is never changed.
std::string fill(std::string_view templateText, const Values& values, bool redactSecrets);

// The template with every placeholder that is itself a secret replaced by "''".
std::string maskSecrets(std::string_view templateText);

// Whether some double-brace placeholder has the "!" sigil and a default of at least one
// character ("{{!token:abc}}", even "{{!token: }}").
bool hasSecretDefault(std::string_view templateText);

}  // namespace OmbryLibrary::CommandTemplate

template <>
struct std::hash<OmbryLibrary::CommandTemplate::Kind> {
    std::size_t operator()(const OmbryLibrary::CommandTemplate::Kind& kind) const noexcept;
};

template <>
struct std::hash<OmbryLibrary::CommandTemplate::Field> {
    std::size_t operator()(const OmbryLibrary::CommandTemplate::Field& field) const noexcept;
};
