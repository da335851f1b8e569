// Text properties of the structured answers and their reading.
#include "OmbryLibrary/ai/AnswerSchema.h"

#include <memory>
#include <utility>

namespace OmbryLibrary::AnswerSchema {

using Schema = OmbryFoundationModels::DynamicGenerationSchema;

Property text(std::string name, std::string description) {
    // The schema is shared and const, so copies of the property point to the same unchanging
    // schema.
    return {std::move(name), std::move(description),
            std::make_shared<const Schema>(Schema::value(Schema::ValueType::string)), false};
}

Property textList(std::string name, std::string description) {
    return {std::move(name), std::move(description),
            std::make_shared<const Schema>(Schema::array(Schema::value(Schema::ValueType::string),
                                                         std::nullopt, std::nullopt)),
            false};
}

// The order of the vector matters to callers: CommandAssistantModel lists the constraints and
// options ahead of the command.
OmbryFoundationModels::GenerationSchema object(std::string name, std::vector<Property> properties) {
    return OmbryFoundationModels::GenerationSchema(
        Schema::object(std::move(name), std::nullopt, std::move(properties)), {});
}

// The name has to match the one given to text when the schema was built; a mismatch shows only at
// run time, as an exception.
std::string textOf(const OmbryFoundationModels::GeneratedContent& content, const char* name) {
    return content.value().at(name).get<std::string>();
}

std::vector<std::string> textListOf(const OmbryFoundationModels::GeneratedContent& content,
                                    const char* name) {
    // An empty array gives an empty vector, but a single element that is not a string makes the
    // whole read throw.
    return content.value().at(name).get<std::vector<std::string>>();
}

}  // namespace OmbryLibrary::AnswerSchema
