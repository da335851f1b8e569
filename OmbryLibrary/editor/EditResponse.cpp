// Encoding and decoding of the editor reply.
#include "OmbryLibrary/editor/EditResponse.h"

#include <array>
#include <nlohmann/json.hpp>

#include "OmbryLibrary/editor/EditJSON.h"

namespace OmbryLibrary {
namespace {

// The order must match the enumerators of Result: both conversions below use the position as the
// enumerator's value, so a new result needs its name at the same index.
constexpr std::array<std::string_view, 5> rawValues = {"opened", "saved", "unchanged", "discarded",
                                                       "refused"};

}  // namespace

std::string_view EditResponse::rawValue(Result result) {
    return rawValues[std::size_t(result)];
}

// Compares exactly, including case; an unknown name gives none, which decode() turns into Failure.
std::optional<EditResponse::Result> EditResponse::resultNamed(std::string_view raw) {
    for (std::size_t i = 0; i < rawValues.size(); ++i)
        if (rawValues[i] == raw) return Result(i);
    return std::nullopt;
}

std::string EditResponse::encode() const {
    nlohmann::json object = {{"result", rawValue(result)}};
    if (message) object["message"] = *message;
    // Bytes in the message that are not UTF-8 are replaced, so a refusal quoting an odd file name
    // can still be sent.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

EditResponse EditResponse::decode(std::string_view json) {
    const auto object = EditJSON::parseObject(json);
    if (!object) throw Failure();
    try {
        EditResponse response;
        const auto result = resultNamed(EditJSON::readRequired<std::string>(*object, "result"));
        // This Failure is not a Mismatch, so it leaves the try block past the handler below.
        if (!result) throw Failure();
        response.result = *result;
        response.message = EditJSON::readOptional<std::string>(*object, "message");
        return response;
    } catch (const EditJSON::Mismatch&) {
        throw Failure();
    }
}

}  // namespace OmbryLibrary
