/*
 * Checked accessors that turn a parsed nlohmann::json value into a plain C++ value or throw
 * AIDecodingError. The object and array checks hand back the reference they were given, so calls
 * nest: object() first, then required() or optional() for a key, then a scalar reader on the
 * result. What comes back by reference or pointer points into the caller's document and lives no
 * longer than it does.
 */
#include "ai-core/base/AIDecodingError.h"

#include <cmath>
#include <limits>

namespace VarekAICore::JSONRead {

namespace {
[[noreturn]] void mismatch(const char* expected) {
    throw AIDecodingError(AIDecodingError::Kind::typeMismatch,
                          std::string("Expected to decode ") + expected + ".");
}
}  // namespace

const nlohmann::json& object(const nlohmann::json& value, const char* what) {
    if (!value.is_object()) mismatch(what);
    return value;
}

const nlohmann::json& required(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end())
        throw AIDecodingError(AIDecodingError::Kind::keyNotFound,
                              std::string("No value associated with key ") + key + ".");
    return *it;
}

const nlohmann::json* optional(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    // A key present with null counts as missing here; required() returns that null, and a scalar
    // reader then reports typeMismatch.
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::string string(const nlohmann::json& value) {
    if (!value.is_string()) mismatch("String");
    return value.get<std::string>();
}

std::int64_t integer(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        // Reading 9223372036854775808 as int64 would wrap to a negative number, so unsigned values
        // above the int64 maximum are refused first.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            mismatch("Int64");
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // 3.0 gives 3 and 3.5 is a mismatch. The bound stays below 2^63, about 9.223e18, past
        // which the cast is undefined.
        double number = value.get<double>();
        // A number written with a fraction part of zero still reads as an integer.
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.2e18)
            return static_cast<std::int64_t>(number);
    }
    mismatch("Int64");
}

bool boolean(const nlohmann::json& value) {
    if (!value.is_boolean()) mismatch("Bool");
    return value.get<bool>();
}

double number(const nlohmann::json& value) {
    if (!value.is_number()) mismatch("Double");
    return value.get<double>();
}

const nlohmann::json& array(const nlohmann::json& value) {
    if (!value.is_array()) mismatch("Array");
    return value;
}

}  // namespace VarekAICore::JSONRead
