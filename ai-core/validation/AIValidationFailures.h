#pragma once

#include <cstdint>

#include "ai-core/errors/AIError.h"

namespace VarekAICore {

// The module's fixed failure codes; only "too-long" carries a limit. Other validators may report
// codes of their own through AIValidationFailure directly.
namespace AIValidationFailures {

inline AIValidationFailure empty() {
    return {"empty", std::nullopt};
}
inline AIValidationFailure tooLong(std::int64_t limit) {
    return {"too-long", limit};
}
inline AIValidationFailure ungroundedNumber() {
    return {"ungrounded-number", std::nullopt};
}
inline AIValidationFailure unknownCitation() {
    return {"unknown-citation", std::nullopt};
}
inline AIValidationFailure missingCitation() {
    return {"missing-citation", std::nullopt};
}
inline AIValidationFailure malformedCitation() {
    return {"malformed-citation", std::nullopt};
}
inline AIValidationFailure wrongLanguage() {
    return {"wrong-language", std::nullopt};
}

}  // namespace AIValidationFailures

}  // namespace VarekAICore
