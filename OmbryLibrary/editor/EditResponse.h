// The editor socket's reply record: how a request ended, with the reason of a refusal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

struct EditResponse {
    enum class Result { opened, saved, unchanged, discarded, refused };

    enum class FailureCase { malformed };
    // A reply line the client cannot read.
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        Failure() : CaseFailure(Case::malformed) {}
        const char* what() const noexcept override { return "malformed reply"; }
    };

    Result result = Result::refused;
    std::optional<std::string> message;

    friend bool operator==(const EditResponse&, const EditResponse&) = default;

    static std::string_view rawValue(Result result);
    static std::optional<Result> resultNamed(std::string_view raw);

    // One line of JSON without the line feed; the message is left out when absent.
    std::string encode() const;
    // Throws Failure.
    static EditResponse decode(std::string_view json);
};

}  // namespace OmbryLibrary
