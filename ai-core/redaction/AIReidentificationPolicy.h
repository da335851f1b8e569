#pragma once

#include "ai-core/base/StringRecord.h"

namespace VarekAICore {

// Where originals may be put back into a model's answer. Only the exact raw value "everywhere"
// restores everywhere; every other value behaves as "outside-link-targets".
struct AIReidentificationPolicy : StringRecord<AIReidentificationPolicy> {
    using StringRecord::StringRecord;
    static const AIReidentificationPolicy everywhere, outsideLinkTargets;
    bool restoresEverywhere() const { return rawValue == "everywhere"; }
};

inline const AIReidentificationPolicy AIReidentificationPolicy::everywhere{"everywhere"};
inline const AIReidentificationPolicy AIReidentificationPolicy::outsideLinkTargets{
    "outside-link-targets"};

}  // namespace VarekAICore
