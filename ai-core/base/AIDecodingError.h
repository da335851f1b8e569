#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "common/CaseFailure.h"

namespace VarekAICore {

enum class AIDecodingErrorKind { dataCorrupted, typeMismatch, keyNotFound };

// Why a JSON form could not be read: the three failures a decoder reports, with its description.
class AIDecodingError final : public OmbryCommon::CaseFailure<AIDecodingErrorKind, std::string> {
  public:
    using Kind = AIDecodingErrorKind;

    AIDecodingError(Kind kind, const std::string& description) : CaseFailure(kind, description) {}

    Kind kind() const { return failureCase(); }
    const char* what() const noexcept override { return payload().c_str(); }
};

// Readers shared by the JSON forms of the layer. An optional key may be missing or null.
namespace JSONRead {

const nlohmann::json& object(const nlohmann::json& value, const char* what);
const nlohmann::json& required(const nlohmann::json& object, const char* key);
const nlohmann::json* optional(const nlohmann::json& object, const char* key);
std::string string(const nlohmann::json& value);
std::int64_t integer(const nlohmann::json& value);
bool boolean(const nlohmann::json& value);
// Any JSON number, as a double.
double number(const nlohmann::json& value);
const nlohmann::json& array(const nlohmann::json& value);

}  // namespace JSONRead

}  // namespace VarekAICore
