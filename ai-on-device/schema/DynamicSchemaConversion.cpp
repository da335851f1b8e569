/*
 * Converts a JSON schema by recursive descent, building each node after its children. One counter,
 * passed by reference, numbers nodes as they are entered, so names depend on the visiting order;
 * sorting the properties fixes that order. Anything that cannot be expressed throws from where it
 * is found and abandons the whole conversion.
 */
#include "ai-on-device/schema/DynamicSchemaConversion.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "ai-core/errors/AIError.h"

namespace VarekAIFoundationModels {

namespace {

using OmbryFoundationModels::DynamicGenerationSchema;
using VarekAICore::AIError;
using VarekAICore::AIJSONSchema;
using ValueType = DynamicGenerationSchema::ValueType;

[[noreturn]] void refuse() {
    throw AIError::provider(VarekAICore::AIProviderErrorCategory::unsupportedCapability);
}

// The canonical composition of a name, compared scalar by scalar (UTF-8 byte order agrees).
std::string normalized(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfc = icu::Normalizer2::getNFCInstance(status);
    // On an ICU failure the name sorts by its original bytes. The composed form is only a sort
    // key; the schema keeps the original spelling.
    if (U_FAILURE(status)) return name;
    const auto text = nfc->normalize(icu::UnicodeString::fromUTF8(name), status);
    if (U_FAILURE(status)) return name;
    std::string out;
    return text.toUTF8String(out);
}

// A bound: absent when the member is missing; a whole number from 0 below 2^63, else refused.
std::optional<std::int64_t> bound(const AIJSONSchema& schema, const char* member) {
    const auto found = schema.raw.find(member);
    if (found == schema.raw.end()) return std::nullopt;
    const auto number = found->second.numberValue();
    constexpr double limit = 9223372036854775808.0;  // 2^63
    // The range is checked before the cast, which would be undefined for a double outside int64.
    // The limit is exclusive because 2^63 itself does not fit. For example, 3.0 gives 3, while 2.5
    // is refused as its truncation, 2, differs.
    if (!number || !std::isfinite(*number) || *number < 0 || *number >= limit ||
        std::trunc(*number) != *number)
        refuse();
    return static_cast<std::int64_t>(*number);
}

}  // namespace

DynamicGenerationSchema makeDynamicSchema(const AIJSONSchema& schema, const std::string& baseName,
                                          std::int64_t& counter, std::int64_t depth) {
    if (depth > maximumSchemaDepth) refuse();
    ++counter;
    // Each node consumes a number, even one whose name is not used. With base "Trip", an object
    // holding a string "b" and an object "a" becomes Trip_1; "a" is visited first and becomes a_2,
    // and "b" takes 3 without a name.
    const std::string name = baseName + "_" + std::to_string(counter);
    const auto type = schema.type();
    if (!type) refuse();
    if (*type == "object") {
        const auto required = schema.required();
        const std::set<std::string> requiredNames(required.begin(), required.end());
        std::vector<std::pair<std::string, std::pair<std::string, AIJSONSchema>>> entries;
        for (auto& [property, propertySchema] : schema.properties())
            entries.push_back({normalized(property), {property, propertySchema}});
        // Stable, so properties whose composed names are equal keep the order in which
        // properties() gave them.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<DynamicGenerationSchema::Property> properties;
        for (const auto& [key, entry] : entries) {
            const auto& [property, propertySchema] = entry;
            // The property's own name becomes the base name for its subtree.
            auto converted = makeDynamicSchema(propertySchema, property, counter, depth + 1);
            properties.push_back(
                {property, propertySchema.description(),
                 std::make_shared<const DynamicGenerationSchema>(std::move(converted)),
                 !requiredNames.contains(property)});
        }
        return DynamicGenerationSchema::object(name, schema.description(), std::move(properties));
    }
    if (*type == "string") {
        // Choices take precedence: a string with enum values becomes a choice node, otherwise a
        // plain string value.
        if (auto choices = schema.enumValues())
            return DynamicGenerationSchema::anyOf(name, schema.description(), std::move(*choices));
        return DynamicGenerationSchema::value(ValueType::string);
    }
    if (*type == "integer") return DynamicGenerationSchema::value(ValueType::integer);
    if (*type == "number") return DynamicGenerationSchema::value(ValueType::number);
    if (*type == "boolean") return DynamicGenerationSchema::value(ValueType::boolean);
    if (*type == "array") {
        const auto items = schema.items();
        if (!items) refuse();
        const auto minimum = bound(schema, "minItems");
        const auto maximum = bound(schema, "maxItems");
        // Items inherit the array's base name but take the next number: an array "tags" numbered 2
        // has object items named tags_3.
        auto converted = makeDynamicSchema(*items, baseName, counter, depth + 1);
        return DynamicGenerationSchema::array(std::move(converted), minimum, maximum);
    }
    refuse();
}

OmbryFoundationModels::GenerationSchema makeGenerationSchema(const AIJSONSchema& schema,
                                                             const std::string& baseName) {
    std::int64_t counter = 0;
    auto root = makeDynamicSchema(schema, baseName, counter, 0);
    // Only the platform's Failure is translated here; refusals from the walk above are already
    // AIErrors and pass by this try block.
    try {
        return OmbryFoundationModels::GenerationSchema(std::move(root), {});
    } catch (const OmbryFoundationModels::GenerationSchema::Failure&) {
        refuse();
    }
}

}  // namespace VarekAIFoundationModels
