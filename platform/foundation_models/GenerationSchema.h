// A checked generation schema: made from a root DynamicGenerationSchema (references to named
// dependencies are not supported here), refused when the layer cannot constrain an answer to it.
// It carries the GBNF grammar that holds the local runtime's answer to the schema: compact JSON,
// object members in schema order (optional ones may be left out), strings of bounded length,
// string choices, integers, numbers, booleans and arrays within their bounds, so that every
// answer the grammar allows parses as JSON and ends within a bounded length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/CaseFailure.h"
#include "platform/foundation_models/DynamicGenerationSchema.h"

namespace OmbryFoundationModels {

class GenerationSchema final {
  public:
    static constexpr int maximumDepth = 32;
    // Array bounds above this are refused; an array without a maximum takes it as its maximum.
    static constexpr std::int64_t maximumArrayElements = 256;
    // Characters of one string value the grammar allows.
    static constexpr int maximumStringCharacters = 128;
    static constexpr int maximumIntegerDigits = 18;
    static constexpr int maximumFractionDigits = 15;

    enum class FailureCase {
        dependenciesUnsupported,
        emptyChoices,
        duplicateName,  // two properties, or two choices, with one name
        invalidBounds,  // negative, minimum above maximum, or above maximumArrayElements
        tooDeep,
    };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(FailureCase failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override;
    };

    // Throws Failure.
    GenerationSchema(DynamicGenerationSchema root,
                     std::vector<DynamicGenerationSchema> dependencies);

    const DynamicGenerationSchema& root() const { return root_; }
    // GBNF with the root rule "root".
    const std::string& grammar() const { return grammar_; }

  private:
    DynamicGenerationSchema root_;
    std::string grammar_;
};

}  // namespace OmbryFoundationModels
