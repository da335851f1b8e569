// A type whose values a model can generate: it names its generation schema and decodes a value
// from content generated under that schema.
#pragma once

#include <concepts>

#include "platform/foundation_models/GeneratedContent.h"
#include "platform/foundation_models/GenerationSchema.h"

namespace OmbryFoundationModels {

// generationSchema() gives the schema (it may throw GenerationSchema::Failure); decode fails with
// any exception when the content does not make a value.
template <typename T>
concept Generable = std::move_constructible<T> && requires(const GeneratedContent& content) {
    { T::generationSchema() } -> std::same_as<GenerationSchema>;
    { T::decode(content) } -> std::same_as<T>;
};

// Names the answer type of a typed request.
template <Generable T>
struct Generating {};

template <Generable T>
inline constexpr Generating<T> generating{};

}  // namespace OmbryFoundationModels
