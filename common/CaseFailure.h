#pragma once

#include <concepts>
#include <cstddef>
#include <exception>
#include <functional>
#include <utility>

namespace OmbryCommon {

// What a failure carries when its case says everything.
struct NoPayload {
    bool operator==(const NoPayload&) const = default;
};

// The base of every component's Failure: one case of the component's enumeration and what the
// cases carry (an error number, a byte, a size; NoPayload when none carries anything). Two
// failures are equal when case and payload are equal. The derived type gives the sentence shown
// to the user (what()); it never carries key bytes, plaintext or accounts.
template <typename CaseEnum, typename PayloadType = NoPayload>
class CaseFailure : public std::exception {
  public:
    using Case = CaseEnum;
    using Payload = PayloadType;

    Case failureCase() const noexcept { return case_; }
    const Payload& payload() const noexcept { return payload_; }

    bool operator==(const CaseFailure& other) const {
        return case_ == other.case_ && payload_ == other.payload_;
    }

  protected:
    // Without a payload the payload is built in place: no moved-from temporary for the
    // compiler to misjudge as read uninitialised.
    explicit CaseFailure(Case failureCase) : case_(failureCase), payload_() {}
    CaseFailure(Case failureCase, Payload payload)
        : case_(failureCase), payload_(std::move(payload)) {}

  private:
    Case case_;
    Payload payload_;
};

// A failure built on CaseFailure whose payload std::hash can hash.
template <typename Failure>
concept HashableCaseFailure =
    requires {
        typename Failure::Case;
        typename Failure::Payload;
    } &&
    std::derived_from<Failure, CaseFailure<typename Failure::Case, typename Failure::Payload>> &&
    requires(const typename Failure::Payload& payload) {
        { std::hash<typename Failure::Payload>{}(payload) } -> std::convertible_to<std::size_t>;
    };

}  // namespace OmbryCommon

template <>
struct std::hash<OmbryCommon::NoPayload> {
    std::size_t operator()(const OmbryCommon::NoPayload&) const noexcept { return 0; }
};

// Failures with a hashable payload can be kept in hashed containers.
template <OmbryCommon::HashableCaseFailure Failure>
struct std::hash<Failure> {
    std::size_t operator()(const Failure& failure) const noexcept {
        const auto caseHash = std::hash<int>{}(static_cast<int>(failure.failureCase()));
        const auto payloadHash = std::hash<typename Failure::Payload>{}(failure.payload());
        return caseHash ^ (payloadHash + 0x9e3779b97f4a7c15ULL + (caseHash << 6) + (caseHash >> 2));
    }
};
