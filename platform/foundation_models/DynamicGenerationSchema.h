// The shape of a structured answer as a caller builds it: an object of named properties, a choice
// among strings, one plain value type, or an array of one element schema with optional bounds.
// Nested schemas are held inline (shared, immutable); there are no references by name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace OmbryFoundationModels {

class DynamicGenerationSchema final {
  public:
    enum class Kind { object, anyOf, value, array };
    enum class ValueType { string, integer, number, boolean };

    struct Property {
        std::string name;
        std::optional<std::string> description;
        std::shared_ptr<const DynamicGenerationSchema> schema;
        bool isOptional = false;
    };

    static DynamicGenerationSchema object(std::string name, std::optional<std::string> description,
                                          std::vector<Property> properties);
    static DynamicGenerationSchema anyOf(std::string name, std::optional<std::string> description,
                                         std::vector<std::string> choices);
    static DynamicGenerationSchema value(ValueType type);
    static DynamicGenerationSchema array(DynamicGenerationSchema items,
                                         std::optional<std::int64_t> minimumElements,
                                         std::optional<std::int64_t> maximumElements);

    Kind kind() const { return kind_; }
    // Objects and choices only.
    const std::optional<std::string>& name() const { return name_; }
    const std::optional<std::string>& description() const { return description_; }
    const std::vector<Property>& properties() const { return properties_; }
    const std::vector<std::string>& choices() const { return choices_; }
    ValueType valueType() const { return valueType_; }
    // Arrays only.
    const DynamicGenerationSchema* items() const { return items_.get(); }
    std::optional<std::int64_t> minimumElements() const { return minimumElements_; }
    std::optional<std::int64_t> maximumElements() const { return maximumElements_; }

  private:
    explicit DynamicGenerationSchema(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::optional<std::string> name_;
    std::optional<std::string> description_;
    std::vector<Property> properties_;
    std::vector<std::string> choices_;
    ValueType valueType_ = ValueType::string;
    std::shared_ptr<const DynamicGenerationSchema> items_;
    std::optional<std::int64_t> minimumElements_;
    std::optional<std::int64_t> maximumElements_;
};

}  // namespace OmbryFoundationModels
