// The pieces of the structured answers the system model fills: text and text-list properties
// with the description the model is given, and reading them back from generated content.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation_models/DynamicGenerationSchema.h"
#include "platform/foundation_models/GeneratedContent.h"
#include "platform/foundation_models/GenerationSchema.h"

namespace OmbryLibrary::AnswerSchema {

using Property = OmbryFoundationModels::DynamicGenerationSchema::Property;

Property text(std::string name, std::string description);
Property textList(std::string name, std::string description);
// An object schema without a description of its own, its properties in the order given.
OmbryFoundationModels::GenerationSchema object(std::string name, std::vector<Property> properties);

// Throw when the property is missing or not of that type.
std::string textOf(const OmbryFoundationModels::GeneratedContent& content, const char* name);
std::vector<std::string> textListOf(const OmbryFoundationModels::GeneratedContent& content,
                                    const char* name);

}  // namespace OmbryLibrary::AnswerSchema
