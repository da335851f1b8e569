/*
 * Adapts the privacy module's compiled pattern to this layer: a pattern that does not compile
 * becomes a null pointer, which callers must check, and a failed search becomes a thrown error.
 */
#include "ai-core/redaction/AICompiledPattern.h"

#include "ai-core/errors/AIError.h"

namespace VarekAICore {

std::shared_ptr<const AICompiledPattern> AICompiledPattern::compile(std::string_view pattern,
                                                                    bool caseInsensitive) {
    auto compiled = TermPrivacy::CompiledPattern::compile(pattern, caseInsensitive);
    if (!compiled) return nullptr;
    return std::make_shared<const AICompiledPattern>(std::move(*compiled));
}

std::vector<AICompiledPattern::Match> AICompiledPattern::matches(const icu::UnicodeString& text,
                                                                std::int32_t group) const {
    auto found = pattern_.matches(text, group);
    // This tests whether there is a result, not whether it has entries; an empty list of matches
    // is returned normally.
    if (!found) throw AIError::provider(AIProviderErrorCategory::badRequest);
    return std::move(*found);
}

}  // namespace VarekAICore
