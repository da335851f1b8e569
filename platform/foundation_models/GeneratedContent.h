// Content a model generated under a schema (or tool arguments), held as one JSON value.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace OmbryFoundationModels {

class GeneratedContent final {
  public:
    static constexpr std::size_t maximumJSONBytes = 16'777'216;
    static constexpr std::size_t maximumDepth = 512;

    // Throws GeneratedContentParsingError (notJSON, tooLarge).
    explicit GeneratedContent(std::string_view json);

    // Compact JSON text of the value.
    std::string jsonString() const { return value_.dump(); }
    const nlohmann::json& value() const { return value_; }

  private:
    nlohmann::json value_;
};

}  // namespace OmbryFoundationModels
