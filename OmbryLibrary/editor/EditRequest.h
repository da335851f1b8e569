// The editor socket's request record: one JSON line from the `ombry` tool asking to open a file,
// to run a terminal editor in a split below a pane, or to act on a pane.
// Invariants: decode() accepts only objects whose nine known keys carry their JSON types
// (token, path and wait required); other keys are ignored. A decoded request may still name an
// unusable location: hasValidLocation() is the server's separate check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

struct EditRequest {
    // The longest path accepted, in UTF-8 bytes.
    static constexpr std::size_t maximumPathBytes = 4096;

    enum class FailureCase { badRequest };
    // The line is not JSON, not an object, lacks a required key or has a key of the wrong type.
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        Failure() : CaseFailure(Case::badRequest) {}
        const char* what() const noexcept override { return "bad request"; }
    };

    std::string token;
    std::string path;
    std::optional<std::int64_t> line;
    std::optional<std::int64_t> column;
    bool wait = false;
    std::optional<bool> split;
    std::optional<std::string> pane;
    std::optional<std::string> editor;
    std::optional<std::string> action;

    friend bool operator==(const EditRequest&, const EditRequest&) = default;

    // One line of JSON without the line feed; absent optional fields are left out.
    std::string encode() const;
    // Throws Failure.
    static EditRequest decode(std::string_view json);

    // The path is absolute, at most maximumPathBytes long and free of NUL; a line or column,
    // when present, is greater than 0.
    bool hasValidLocation() const;
};

}  // namespace OmbryLibrary
