#pragma once

#include <cstdint>

#include "common/CaseFailure.h"

namespace VarekSecurity {

// The failures both sealed-data formats share, with their user sentences: an empty context, a
// damaged framing, an unknown version or suite byte. Derived is the format's own Failure (a
// friend, so that its constructor stays private); CaseEnum must name the four shared cases.
template <typename Derived, typename CaseEnum>
class SealedDataFailure : public OmbryCommon::CaseFailure<CaseEnum, std::int64_t> {
  public:
    using Case = CaseEnum;

    static Derived emptyContext() { return Derived(Case::emptyContext, 0); }
    static Derived malformed() { return Derived(Case::malformed, 0); }
    static Derived unsupportedVersion(std::uint8_t version) {
        return Derived(Case::unsupportedVersion, version);
    }
    static Derived unsupportedSuite(std::uint8_t suite) {
        return Derived(Case::unsupportedSuite, suite);
    }

  protected:
    SealedDataFailure(Case failureCase, std::int64_t value)
        : OmbryCommon::CaseFailure<CaseEnum, std::int64_t>(failureCase, value) {}

    // The sentence of a shared case; nullptr for the format's own cases.
    const char* sharedSentence() const noexcept {
        switch (this->failureCase()) {
            case Case::emptyContext:
                return "Sealed data needs a context.";
            case Case::malformed:
                return "The sealed data is damaged.";
            case Case::unsupportedVersion:
                return "The sealed data has a format version this version cannot read.";
            case Case::unsupportedSuite:
                return "The sealed data uses a cipher this version cannot read.";
            default:
                return nullptr;
        }
    }
    static constexpr const char* notOpenedSentence =
        "The sealed data could not be opened: it was changed, or the key or context is wrong.";
};

}  // namespace VarekSecurity
