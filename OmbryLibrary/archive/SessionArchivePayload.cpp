/*
 * Compares two payloads, cheap and exact fields first, then the strings by their composed Unicode
 * form.
 */
#include "OmbryLibrary/archive/SessionArchivePayload.h"

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

// Identical bytes skip the composition. An "é" stored as one code point equals "e" followed by a
// combining accent.
bool canonicallyEqual(const std::string& a, const std::string& b) {
    return a == b || VarekAICore::canonicalComposition(a) == VarekAICore::canonicalComposition(b);
}

}  // namespace

bool operator==(const SessionArchivePayload& a, const SessionArchivePayload& b) {
    if (a.capturedAt != b.capturedAt || a.terminalState != b.terminalState) return false;
    // Once both are known present or both absent, the next line may dereference both.
    if (a.directory.has_value() != b.directory.has_value()) return false;
    if (a.directory && !canonicallyEqual(*a.directory, *b.directory)) return false;
    return canonicallyEqual(a.engineBuild, b.engineBuild) && canonicallyEqual(a.title, b.title) &&
           canonicallyEqual(a.fallbackText, b.fallbackText);
}

}  // namespace OmbryLibrary
