/*
 * Makes the four kinds of schema node. Each factory goes through the private constructor, which
 * fixes the kind, and then fills only the fields that kind uses; the rest keep their defaults.
 * Nothing is checked here: empty or repeated choices, repeated property names and bad bounds are
 * refused later, when GenerationSchema writes its grammar.
 */
#include "platform/foundation_models/DynamicGenerationSchema.h"

namespace OmbryFoundationModels {

DynamicGenerationSchema DynamicGenerationSchema::object(std::string name,
                                                        std::optional<std::string> description,
                                                        std::vector<Property> properties) {
    DynamicGenerationSchema schema(Kind::object);
    schema.name_ = std::move(name);
    schema.description_ = std::move(description);
    schema.properties_ = std::move(properties);
    return schema;
}

DynamicGenerationSchema DynamicGenerationSchema::anyOf(std::string name,
                                                       std::optional<std::string> description,
                                                       std::vector<std::string> choices) {
    DynamicGenerationSchema schema(Kind::anyOf);
    schema.name_ = std::move(name);
    schema.description_ = std::move(description);
    schema.choices_ = std::move(choices);
    return schema;
}

DynamicGenerationSchema DynamicGenerationSchema::value(ValueType type) {
    DynamicGenerationSchema schema(Kind::value);
    schema.valueType_ = type;
    return schema;
}

DynamicGenerationSchema DynamicGenerationSchema::array(
    DynamicGenerationSchema items, std::optional<std::int64_t> minimumElements,
    std::optional<std::int64_t> maximumElements) {
    DynamicGenerationSchema schema(Kind::array);
    // A class cannot hold itself by value, so the element schema moves to shared constant storage,
    // and copies of the array share it. It is never null here, which GrammarWriter relies on.
    schema.items_ = std::make_shared<const DynamicGenerationSchema>(std::move(items));
    schema.minimumElements_ = minimumElements;
    schema.maximumElements_ = maximumElements;
    return schema;
}

}  // namespace OmbryFoundationModels
