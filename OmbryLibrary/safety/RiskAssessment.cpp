/*
 * Collects findings about a command into one judgement and converts it to and from JSON.
 * Constructors, merging and decoding all lead to append, which keeps repeated reasons out.
 * Escalation is the exception: it works on a copy and adds its reason directly.
 */
#include "OmbryLibrary/safety/RiskAssessment.h"

#include <algorithm>

#include "ai-core/base/AIDecodingError.h"

namespace OmbryLibrary {

namespace JSONRead = VarekAICore::JSONRead;
using VarekAICore::AIDecodingError;

// Goes through merge from the default state, so repeats within the given list are dropped too.
RiskAssessment::RiskAssessment(RiskLevel level, RiskFlags flags,
                               const std::vector<std::string>& reasons) {
    merge(level, flags, reasons);
}

RiskAssessment::RiskAssessment(RiskLevel level, RiskFlags flags, std::string reason) {
    merge(level, flags, std::move(reason));
}

void RiskAssessment::merge(RiskLevel level, RiskFlags flags,
                           const std::vector<std::string>& reasons) {
    // The comparison works because the enumerators are declared in order of risk.
    level_ = std::max(level_, level);
    flags_.insert(flags);
    for (const auto& reason : reasons) append(reason);
}

void RiskAssessment::merge(RiskLevel level, RiskFlags flags, std::string reason) {
    level_ = std::max(level_, level);
    flags_.insert(flags);
    append(std::move(reason));
}

// The first 16 reasons are compared one by one. The call that finds 16 listed fills the index with
// them, and from then on the index decides.
void RiskAssessment::append(std::string reason) {
    if (reasons_.size() < reasonIndexThreshold) {
        if (std::find(reasons_.begin(), reasons_.end(), reason) != reasons_.end()) return;
    } else {
        // An empty index means not built yet. Otherwise it must hold exactly the listed reasons,
        // or a repeat would slip in or a new reason be lost.
        if (reasonIndex_.empty()) reasonIndex_.insert(reasons_.begin(), reasons_.end());
        // Inserts a copy, because the text itself is still needed for the list below.
        if (!reasonIndex_.insert(reason).second) return;
    }
    reasons_.push_back(std::move(reason));
}

RiskAssessment RiskAssessment::escalatedForProduction() const {
    RiskAssessment escalated = *this;
    // Read only becomes safe, safe becomes write, and both write and destructive end as
    // destructive.
    escalated.level_ = level_ == RiskLevel::readOnly ? RiskLevel::safe : level_ == RiskLevel::safe
                                                                            ? RiskLevel::write
                                                                            : RiskLevel::destructive;
    escalated.reasons_.push_back("production target");
    // The reason above bypassed append, so a copied index would lack it. Cleared, the index is
    // rebuilt from the full list when next needed.
    escalated.reasonIndex_.clear();
    return escalated;
}

// A write with the network and interpreter flags gives "Writes · Runs code from text · Network",
// as the order follows the raw values and not the labels.
std::string RiskAssessment::summary() const {
    std::string text(label(level_));
    for (const auto flag : flags_.sorted()) {
        text += " \u00B7 ";
        text += label(flag);
    }
    return text;
}

bool RiskAssessment::isRoutine() const {
    // One flag is enough to fail: a plain curl call is read only but carries the network flag.
    return level_ <= RiskLevel::safe && flags_.empty();
}

nlohmann::json RiskAssessment::toJSON() const {
    // Starting from an explicit array makes an empty set come out as [] and not as null. The flags
    // follow storage order here, unlike in summary.
    auto flagTexts = nlohmann::json::array();
    for (const auto flag : allRiskFlags) {
        if (flags_.contains(flag)) flagTexts.push_back(std::string(rawValue(flag)));
    }
    return {{"level", rawValue(level_)}, {"flags", flagTexts}, {"reasons", reasons_}};
}

RiskAssessment RiskAssessment::fromJSON(const nlohmann::json& json) {
    JSONRead::object(json, "RiskAssessment");
    // The number is range-checked before it becomes a level, so 4 or -1 throws instead of giving
    // an undefined level.
    const auto level = riskLevel(JSONRead::integer(JSONRead::required(json, "level")));
    if (!level) {
        throw AIDecodingError(AIDecodingError::Kind::dataCorrupted,
                              "Cannot initialize RiskLevel from invalid Int value.");
    }
    RiskFlags flags;
    for (const auto& item : JSONRead::array(JSONRead::required(json, "flags"))) {
        const auto flag = riskFlag(JSONRead::string(item));
        if (!flag) {
            throw AIDecodingError(AIDecodingError::Kind::dataCorrupted,
                                  "Cannot initialize RiskFlag from invalid String value.");
        }
        flags.insert(*flag);
    }
    std::vector<std::string> reasons;
    for (const auto& item : JSONRead::array(JSONRead::required(json, "reasons"))) {
        reasons.push_back(JSONRead::string(item));
    }
    // Building through the constructor drops reasons repeated in the input, so decoded and merged
    // assessments keep the same rule.
    return RiskAssessment(*level, flags, reasons);
}

}  // namespace OmbryLibrary
