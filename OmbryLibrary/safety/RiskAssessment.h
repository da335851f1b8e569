// The result of judging a shell command: a level, a set of flags and the reasons in words.
// Invariants: every reason is listed at most once, in the order first added; the level only
// rises and flags only accumulate (merge is the one way findings are combined).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "OmbryLibrary/safety/RiskLevel.h"

namespace OmbryLibrary {

class RiskAssessment {
  public:
    // The empty assessment: read only, no flags, no reasons.
    RiskAssessment() = default;
    RiskAssessment(RiskLevel level, RiskFlags flags, const std::vector<std::string>& reasons);
    // A single finding.
    RiskAssessment(RiskLevel level, RiskFlags flags, std::string reason);

    RiskLevel level() const { return level_; }
    RiskFlags flags() const { return flags_; }
    const std::vector<std::string>& reasons() const { return reasons_; }

    // Raises the level to the given one when higher, adds the flags, and appends each reason
    // that is not listed yet.
    void merge(RiskLevel level, RiskFlags flags, const std::vector<std::string>& reasons);
    void merge(RiskLevel level, RiskFlags flags, std::string reason);
    void merge(const RiskAssessment& other) { merge(other.level_, other.flags_, other.reasons_); }

    // One step up (destructive stays), flags kept, "production target" always appended.
    RiskAssessment escalatedForProduction() const;
    // The level's label and the flags' labels in sorted flag order, joined with " · ".
    std::string summary() const;
    // Read only or safe, without flags.
    bool isRoutine() const;

    // {"level": raw integer, "flags": [raw texts], "reasons": [texts]}.
    nlohmann::json toJSON() const;
    // Throws VarekAICore::AIDecodingError for a missing key, a wrong type, or an unknown level
    // or flag.
    static RiskAssessment fromJSON(const nlohmann::json& json);

    friend bool operator==(const RiskAssessment& a, const RiskAssessment& b) {
        return a.level_ == b.level_ && a.flags_ == b.flags_ && a.reasons_ == b.reasons_;
    }

  private:
    // Up to this many reasons a scan finds repeats; past it a hash index does, so a long line
    // with many distinct reasons is still judged in linear time.
    static constexpr std::size_t reasonIndexThreshold = 16;

    void append(std::string reason);

    RiskLevel level_ = RiskLevel::readOnly;
    RiskFlags flags_;
    std::vector<std::string> reasons_;
    std::unordered_set<std::string> reasonIndex_;
};

}  // namespace OmbryLibrary
