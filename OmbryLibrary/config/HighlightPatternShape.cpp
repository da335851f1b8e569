/*
 * Scans a pattern once from left to right, keeping a stack of flags for the open groups and a mark
 * for being inside a bracket class. An element counts as repeated when isRepetition accepts what
 * follows it, and it then sets the flag of the innermost open group. Closing a group pops its
 * flag: a repeated group whose flag is set ends the scan with true, and otherwise a repetition on
 * or in the group is passed on to the group around it.
 */
#include "OmbryLibrary/config/HighlightPatternShape.h"

#include <vector>

namespace OmbryLibrary::HighlightPatternShape {

namespace {

// "+", "*", or "{" whose first "}" after it closes a text ending in "," ("{2,}").
bool isRepetition(std::u32string_view pattern, std::size_t k) {
    // Callers pass the position after the current element, which may lie past the end.
    if (k >= pattern.size()) return false;
    const char32_t c = pattern[k];
    if (c == U'+' || c == U'*') return true;
    if (c != U'{') return false;
    const auto close = pattern.find(U'}', k + 1);
    // "{2,}" has the comma right before the brace and counts; "{2,5}" and "{3}" do not.
    return close != std::u32string_view::npos && close > k + 1 && pattern[close - 1] == U',';
}

}  // namespace

bool repeatsRepeatedGroup(std::u32string_view pattern) {
    bool inClass = false;
    // One flag per open group: whether it holds a repeated element.
    std::vector<bool> groups;
    const auto markInnermost = [&groups] {
        if (!groups.empty()) groups.back() = true;
    };
    std::size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == U'\\') {
            // Skip the backslash and the character it escapes.
            if (i + 1 >= pattern.size()) return false;
            const std::size_t next = i + 2;
            // In "(\d+)+" the escape marks the group here, and the closing parenthesis, itself
            // followed by "+", then returns true. Inside a class the escape is only skipped, so
            // "\]" does not close it.
            if (!inClass && isRepetition(pattern, next) && !groups.empty()) {
                groups.back() = true;
                i = next;  // the repetition character is handled as any other
                continue;
            }
            if (next >= pattern.size()) return false;
            i = next;
            continue;
        }
        const char32_t c = pattern[i];
        const bool repeated = isRepetition(pattern, i + 1);
        if (inClass) {
            if (c == U']') {
                inClass = false;
                if (repeated) markInnermost();
            }
        } else if (c == U'[') {
            inClass = true;
        } else if (c == U'(') {
            groups.push_back(false);
        } else if (c == U')') {
            if (!groups.empty()) {
                const bool held = groups.back();
                groups.pop_back();
                if (repeated) {
                    if (held) return true;
                    markInnermost();
                } else if (held) {
                    // The flag moves outwards, so "((a+)b)+" is caught at the outer parenthesis
                    // although the inner group is not repeated.
                    markInnermost();
                }
            }
        } else if (repeated && c != U'+' && c != U'*' && c != U'}') {
            markInnermost();
        }
        ++i;
    }
    return false;
}

}  // namespace OmbryLibrary::HighlightPatternShape
