/*
 * Reads, checks, applies and builds JSON schemas that are kept as a raw map of keywords. The
 * accessors look a keyword up on each call and treat a value of the wrong kind as absent.
 * isSupported decides whether a schema stays within the accepted subset, and conforms tests a
 * value against a schema. conforms runs isSupported on nested schemas before it descends, but not
 * on the schema it is handed. The multipleOf test works on decimal digits instead of binary
 * floating point.
 */
#include "ai-core/schema/AIJSONSchema.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <string_view>

#include "ai-core/base/UnicodeText.h"

namespace VarekAICore {

namespace {

// Wide enough for a 17-digit mantissa times 10^20, and for products of two values below 10^17.
__extension__ typedef unsigned __int128 Wide;

// The pointer refers into schema.raw, so it must not outlive the schema. Null means the keyword is
// absent; a keyword present with a JSON null still gives a pointer.
const AIToolValue* member(const AIJSONSchema& schema, const char* key) {
    auto it = schema.raw.find(key);
    return it == schema.raw.end() ? nullptr : &it->second;
}

// An absent keyword and one that is not a number both come back empty, which is why isSupported
// calls member first where it has to tell them apart.
std::optional<double> numberMember(const AIJSONSchema& schema, const char* key) {
    auto value = member(schema, key);
    return value ? value->numberValue() : std::nullopt;
}

// Judges the value, not how it was written: 3.0 is whole, 3.5 is not, and neither are NaN and the
// infinities.
bool isWhole(double x) {
    return std::isfinite(x) && std::round(x) == x;
}

const std::set<std::string_view>& typeNames() {
    static const std::set<std::string_view> names{"object", "string",  "integer",
                                                  "number", "boolean", "array"};
    return names;
}

// A closed list: isSupported refuses a schema with any other keyword, such as "pattern", instead
// of ignoring a constraint that conforms would not enforce.
const std::set<std::string_view>& keywords() {
    static const std::set<std::string_view> names{"type",
                                                  "description",
                                                  "title",
                                                  "$schema",
                                                  "default",
                                                  "properties",
                                                  "required",
                                                  "additionalProperties",
                                                  "items",
                                                  "enum",
                                                  "minItems",
                                                  "maxItems",
                                                  "minLength",
                                                  "maxLength",
                                                  "minimum",
                                                  "maximum",
                                                  "exclusiveMinimum",
                                                  "exclusiveMaximum",
                                                  "multipleOf"};
    return names;
}

// An absent bound is skipped. A minimum of 5 admits 5 itself, while an exclusiveMinimum of 5 does
// not.
bool numberChecks(double x, const AIJSONSchema& schema) {
    if (!std::isfinite(x)) return false;
    if (auto bound = numberMember(schema, "minimum"); bound && *bound > x) return false;
    if (auto bound = numberMember(schema, "maximum"); bound && x > *bound) return false;
    if (auto bound = numberMember(schema, "exclusiveMinimum"); bound && *bound >= x) return false;
    if (auto bound = numberMember(schema, "exclusiveMaximum"); bound && x >= *bound) return false;
    if (auto step = numberMember(schema, "multipleOf"); step && !isDecimalMultiple(x, *step))
        return false;
    return true;
}

// A finite double as its shortest decimal text, split into an integer mantissa and a power of ten.
struct DecimalParts {
    bool negative = false;
    // The magnitude is mantissa * 10^exponent, with trailing zeros moved out of the mantissa into
    // the exponent.
    Wide mantissa = 0;
    int exponent = 0;
    int digits = 0;
};

// 1500 prints as "1.5e+03": the digits give mantissa 15 with one fraction digit, so the exponent
// is 3 - 1 = 2, and 15 * 10^2 is the value again. NaN and the infinities have no such form and
// give an empty result.
std::optional<DecimalParts> decimalParts(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, result.ptr - buffer);
    DecimalParts parts;
    std::size_t index = 0;
    if (text[index] == '-') {
        parts.negative = true;
        ++index;
    }
    int fractionDigits = 0;
    bool inFraction = false;
    for (; index < text.size() && text[index] != 'e'; ++index) {
        if (text[index] == '.') {
            inFraction = true;
            continue;
        }
        parts.mantissa = parts.mantissa * 10 + static_cast<unsigned>(text[index] - '0');
        ++parts.digits;
        if (inFraction) ++fractionDigits;
    }
    int exponent = 0;
    // from_chars accepts a leading minus but not a plus, so a '+' after the 'e' is stepped over.
    std::from_chars(text.data() + index + 1 + (text[index + 1] == '+' ? 1 : 0),
                    text.data() + text.size(), exponent);
    parts.exponent = exponent - fractionDigits;
    // The test for zero ends the loop: 0 % 10 is 0 as well, so a zero mantissa would otherwise be
    // divided forever.
    while (parts.mantissa != 0 && parts.mantissa % 10 == 0) {
        parts.mantissa /= 10;
        ++parts.exponent;
        --parts.digits;
    }
    if (parts.mantissa == 0) parts.exponent = 0;
    return parts;
}

// Square-and-multiply, reduced at each step so that large exponents never build the full power.
// For exponent 5 and modulus 7 the base goes 3, 2, 4 and the result 1, 3, 5, and 100000 % 7 is
// indeed 5. The modulus must not be zero.
Wide powerOfTenModulo(int exponent, Wide modulus) {
    Wide result = 1 % modulus;
    Wide base = 10 % modulus;
    while (exponent > 0) {
        if (exponent & 1) result = result * base % modulus;
        base = base * base % modulus;
        exponent >>= 1;
    }
    return result;
}

}  // namespace

// Compares the numbers as they are written in decimal. In binary, 0.3 divided by 0.1 leaves a
// remainder; here the mantissas are 3 and 1 with equal exponents, and 3 % 1 is 0. The sign plays
// no part, so -0.3 is a multiple too.
bool isDecimalMultiple(double x, double m) {
    auto dividend = decimalParts(x);
    auto divisor = decimalParts(m);
    // The decimal type holds 38 digits with a power of ten from -128 to 127.
    auto readable = [](const DecimalParts& parts) {
        return parts.exponent >= -128 && parts.exponent <= 127;
    };
    // Numbers outside the readable range count as no multiple of anything: 1e300 has exponent 300
    // and fails for any step.
    if (!dividend || !divisor || !readable(*dividend) || !readable(*divisor)) return false;
    // Tested before the zero dividend, so 0 is not a multiple of 0 but is one of any other
    // readable step.
    if (divisor->mantissa == 0) return false;
    if (dividend->mantissa == 0) return true;
    int shift = dividend->exponent - divisor->exponent;
    // The dividend's exponent is the larger or equal one, so its mantissa is scaled up modulo the
    // divisor's. For 1.2 and 0.05 the mantissas are 12 and 5 with shift 1: 12 % 5 is 2, 10 % 5 is
    // 0, the product is 0, and 1.2 is a multiple.
    if (shift >= 0) {
        // The mantissas have at most 17 digits, so the products below stay inside 128 bits.
        Wide remainder = dividend->mantissa % divisor->mantissa *
                         powerOfTenModulo(shift, divisor->mantissa) % divisor->mantissa;
        return remainder == 0;
    }
    if (-shift > 20) return false;  // b * 10^-shift exceeds every 17-digit mantissa
    // Here the divisor is scaled instead. For 0.25 and 0.5 the mantissas are 25 and 5 with shift
    // -1, so 5 becomes 50, and 25 % 50 leaves 25: not a multiple.
    Wide scaled = divisor->mantissa;
    for (int i = 0; i < -shift; ++i) scaled *= 10;
    return dividend->mantissa % scaled == 0;
}

// A list of types, such as ["string", "null"], is not a string and reads as absent, so isSupported
// refuses it.
std::optional<std::string> AIJSONSchema::type() const {
    auto value = member(*this, "type");
    if (value && value->stringValue()) return *value->stringValue();
    return std::nullopt;
}

std::optional<std::string> AIJSONSchema::description() const {
    auto value = member(*this, "description");
    if (value && value->stringValue()) return *value->stringValue();
    return std::nullopt;
}

// Entries that are not objects are left out of the result; isSupported looks at the raw entries
// itself so that it can refuse them.
std::map<std::string, AIJSONSchema> AIJSONSchema::properties() const {
    std::map<std::string, AIJSONSchema> out;
    auto value = member(*this, "properties");
    if (!value || !value->objectValue()) return out;
    for (const auto& [name, schema] : *value->objectValue())
        if (auto object = schema.objectValue()) out.emplace(name, AIJSONSchema{*object});
    return out;
}

std::vector<std::string> AIJSONSchema::required() const {
    std::vector<std::string> out;
    auto value = member(*this, "required");
    if (!value || !value->arrayValue()) return out;
    for (const auto& element : *value->arrayValue())
        if (auto text = element.stringValue()) out.push_back(*text);
    return out;
}

// Keeps only the strings: [1, "a"] gives ["a"], and a list of numbers gives an empty vector, which
// is different from the empty optional for a missing enum.
std::optional<std::vector<std::string>> AIJSONSchema::enumValues() const {
    auto value = member(*this, "enum");
    if (!value || !value->arrayValue()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& element : *value->arrayValue())
        if (auto text = element.stringValue()) out.push_back(*text);
    return out;
}

std::optional<AIJSONSchema> AIJSONSchema::items() const {
    auto value = member(*this, "items");
    if (value && value->objectValue()) return AIJSONSchema{*value->objectValue()};
    return std::nullopt;
}

// Recurses through properties and items with depth + 1, and the depth limit bounds that recursion.
// A schema without a type fails, and so does an empty one.
bool AIJSONSchema::isSupported(int depth, const AIJSONSchema& schema) {
    if (depth > maximumDepth || schema.raw.empty()) return false;
    auto type = schema.type();
    if (!type || !typeNames().contains(*type)) return false;
    for (const auto& [key, value] : schema.raw)
        if (!keywords().contains(key)) return false;
    // Checked whatever the type is, so a malformed "minimum" fails a string schema as well. A
    // multipleOf must be above zero.
    for (const char* key :
         {"minimum", "maximum", "exclusiveMinimum", "exclusiveMaximum", "multipleOf"}) {
        auto value = member(schema, key);
        if (!value) continue;
        auto number = value->numberValue();
        if (!number || !std::isfinite(*number)) return false;
        if (std::string_view(key) == "multipleOf" && !(*number > 0)) return false;
    }
    for (const char* key : {"minLength", "maxLength", "minItems", "maxItems"}) {
        auto value = member(schema, key);
        if (!value) continue;
        auto number = value->numberValue();
        if (!number || !isWhole(*number) || *number < 0) return false;
    }
    for (const char* key : {"description", "title", "$schema"}) {
        auto value = member(schema, key);
        if (value && !value->isString()) return false;
    }
    const bool isObject = *type == "object";
    if (auto properties = member(schema, "properties")) {
        if (!isObject || !properties->objectValue()) return false;
        for (const auto& [name, property] : *properties->objectValue()) {
            auto object = property.objectValue();
            if (!object || !isSupported(depth + 1, AIJSONSchema{*object})) return false;
        }
    }
    // Each required name must be a string, appear once and be declared under properties with an
    // object schema. An empty list passes even without properties, because the declaration is
    // looked for per name.
    if (auto required = member(schema, "required")) {
        if (!isObject || !required->arrayValue()) return false;
        auto properties = member(schema, "properties");
        const AIToolValue::Object* declared = properties ? properties->objectValue() : nullptr;
        std::set<std::string> seen;
        for (const auto& element : *required->arrayValue()) {
            auto name = element.stringValue();
            if (!name || !seen.insert(*name).second) return false;
            if (!declared) return false;
            auto it = declared->find(*name);
            if (it == declared->end() || !it->second.isObject()) return false;
        }
    }
    // Only the boolean form is accepted; a schema as the value of additionalProperties is refused.
    if (auto additional = member(schema, "additionalProperties"))
        if (!isObject || !additional->isBool()) return false;
    // items is mandatory for an array and refused for other types.
    if (auto items = member(schema, "items")) {
        if (*type != "array" || !items->objectValue() ||
            !isSupported(depth + 1, AIJSONSchema{*items->objectValue()}))
            return false;
    } else if (*type == "array") {
        return false;
    }
    // An empty enum would admit no value at all, so it is refused.
    if (auto enumeration = member(schema, "enum"))
        if (!enumeration->arrayValue() || enumeration->arrayValue()->empty()) return false;
    // The checks above have already shown these to be whole and not negative, so an empty result
    // here means the keyword is absent. Equal bounds are allowed and fix the exact size.
    auto lengthMin = numberMember(schema, "minLength"),
         lengthMax = numberMember(schema, "maxLength");
    if (lengthMin && lengthMax && *lengthMin > *lengthMax) return false;
    auto itemsMin = numberMember(schema, "minItems"), itemsMax = numberMember(schema, "maxItems");
    if (itemsMin && itemsMax && *itemsMin > *itemsMax) return false;
    return true;
}

// Branches on the kind of the value, and each branch gives the final answer for its kind. The enum
// test comes first because it applies to all kinds.
bool AIJSONSchema::conforms(const AIToolValue& value, int depth, const AIJSONSchema& schema) {
    if (auto enumeration = member(schema, "enum")) {
        auto elements = enumeration->arrayValue();
        if (!elements || elements->empty()) return false;
        if (std::find(elements->begin(), elements->end(), value) == elements->end()) return false;
    }
    auto type = schema.type();
    if (!type) return false;
    if (auto number = value.numberValue()) {
        if (*type != "integer" && *type != "number") return false;
        // 3.0 is accepted as an integer and 3.5 is not.
        if (*type == "integer" && !isWhole(*number)) return false;
        return numberChecks(*number, schema);
    }
    if (value.isBool()) return *type == "boolean";
    if (auto text = value.stringValue()) {
        if (*type != "string") return false;
        auto length = static_cast<double>(scalarCount(*text));
        if (auto bound = numberMember(schema, "minLength"); bound && length < *bound) return false;
        if (auto bound = numberMember(schema, "maxLength"); bound && length > *bound) return false;
        if (auto allowed = schema.enumValues())
            return std::find(allowed->begin(), allowed->end(), *text) != allowed->end();
        return true;
    }
    if (auto elements = value.arrayValue()) {
        if (*type != "array") return false;
        auto count = static_cast<double>(elements->size());
        if (auto bound = numberMember(schema, "minItems"); bound && *bound > count) return false;
        if (auto bound = numberMember(schema, "maxItems"); bound && *bound < count) return false;
        auto items = schema.items();
        // Without an item schema only the count is checked.
        if (!items) return true;
        for (const auto& element : *elements)
            if (!isSupported(depth + 1, *items) || !conforms(element, depth + 1, *items))
                return false;
        return true;
    }
    if (auto members = value.objectValue()) {
        if (*type != "object") return false;
        auto properties = schema.properties();
        auto required = schema.required();
        for (const auto& name : required) {
            auto it = members->find(name);
            // A required member that is present but null counts as missing.
            if (it == members->end() || it->second.isNull()) return false;
        }
        auto additional = member(schema, "additionalProperties");
        // A missing additionalProperties means false here, whereas standard JSON Schema would
        // allow extra members.
        bool allowsAdditional = additional && additional->boolValue() == true;
        for (const auto& [key, memberValue] : *members) {
            auto property = properties.find(key);
            if (property == properties.end()) {
                if (!allowsAdditional) return false;
                // An allowed extra member is accepted without looking at its value.
                continue;
            }
            bool isRequired = std::find(required.begin(), required.end(), key) != required.end();
            // Null in an optional property counts as left out. Without this line it would reach
            // the final return and fail, since null conforms to no schema.
            if (memberValue.isNull() && !isRequired) continue;
            if (!isSupported(depth + 1, property->second) ||
                !conforms(memberValue, depth + 1, property->second))
                return false;
        }
        return true;
    }
    return false;  // null conforms to no schema
}

namespace {
AIJSONSchema typed(const char* type, const std::optional<std::string>& description) {
    AIJSONSchema schema;
    schema.raw["type"] = AIToolValue::string(type);
    if (description) schema.raw["description"] = AIToolValue::string(*description);
    return schema;
}
}  // namespace

// No enumValues leaves the enum out, while an empty list writes an empty enum, which isSupported
// refuses.
AIJSONSchema AIJSONSchema::string(std::optional<std::string> description,
                                  std::optional<std::vector<std::string>> enumValues) {
    AIJSONSchema schema = typed("string", description);
    if (enumValues) {
        AIToolValue::Array elements;
        for (auto& text : *enumValues) elements.push_back(AIToolValue::string(text));
        schema.raw["enum"] = AIToolValue::array(std::move(elements));
    }
    return schema;
}

AIJSONSchema AIJSONSchema::integer(std::optional<std::string> description) {
    return typed("integer", description);
}
AIJSONSchema AIJSONSchema::number(std::optional<std::string> description) {
    return typed("number", description);
}
AIJSONSchema AIJSONSchema::boolean(std::optional<std::string> description) {
    return typed("boolean", description);
}

// The counts are stored as given. A negative count, or a minimum above the maximum, gives a schema
// that isSupported refuses.
AIJSONSchema AIJSONSchema::array(const AIJSONSchema& items,
                                 std::optional<std::int64_t> minimumCount,
                                 std::optional<std::int64_t> maximumCount,
                                 std::optional<std::string> description) {
    AIJSONSchema schema = typed("array", description);
    schema.raw["items"] = AIToolValue::object(items.raw);
    if (minimumCount)
        schema.raw["minItems"] = AIToolValue::number(static_cast<double>(*minimumCount));
    if (maximumCount)
        schema.raw["maxItems"] = AIToolValue::number(static_cast<double>(*maximumCount));
    return schema;
}

// Without a required list all properties become required; an empty list makes all of them
// optional. Names are not compared with the properties here, so an undeclared one shows up only in
// isSupported.
AIJSONSchema AIJSONSchema::object(const std::map<std::string, AIJSONSchema>& properties,
                                  std::optional<std::vector<std::string>> required,
                                  std::optional<std::string> description) {
    AIJSONSchema schema = typed("object", description);
    AIToolValue::Object members;
    std::vector<std::string> names;
    for (const auto& [name, property] : properties) {
        members.emplace(name, AIToolValue::object(property.raw));
        names.push_back(name);  // std::map yields ascending order
    }
    schema.raw["properties"] = AIToolValue::object(std::move(members));
    AIToolValue::Array requiredNames;
    for (const auto& name : required ? *required : names)
        requiredNames.push_back(AIToolValue::string(name));
    schema.raw["required"] = AIToolValue::array(std::move(requiredNames));
    // Closes the object, so conforms refuses members that are not listed in properties.
    schema.raw["additionalProperties"] = AIToolValue::boolean(false);
    return schema;
}

// Built once on first use and shared by reference afterwards. Its properties are empty and extras
// are forbidden, so only an object without members conforms.
const AIJSONSchema& AIJSONSchema::emptyObject() {
    static const AIJSONSchema schema = object({});
    return schema;
}

}  // namespace VarekAICore
