/*
 * Builds the grapheme break table at compile time and answers whether a codepoint continues a
 * cluster. decide says whether a pair joins, nextState works out what stays pending after a join,
 * and buildTable packs both into one byte per state and class pair. graphemeJoins then replays a
 * cluster through that table.
 */
#include "unicode/GraphemeBreakState.h"

#include <initializer_list>

namespace zaririrovi {
namespace {

using C = GraphemeBreakClass;

constexpr bool isOneOf(C c, std::initializer_list<C> set) {
    for (C s : set) {
        if (c == s) return true;
    }
    return false;
}

// Codepoints that extend whatever precedes them.
constexpr bool isExtending(C c) {
    return isOneOf(c, {C::zwj, C::extendEndsConjunct, C::extend, C::conjunctLinker});
}

struct PairRule {
    bool join;
    bool regionalPair;  // joined as the second half of a regional-indicator pair
};

// The boundary rules, tested in order; the first that matches decides.
constexpr PairRule decide(unsigned state, C prev, C cur) {
    const bool emojiPending = (state & 2u) != 0;  // state 4 has neither bit
    const bool conjunctPending = (state & 1u) != 0;
    if (prev == C::prepend) return {true, false};
    if (cur == C::spacingMark || isExtending(cur)) return {true, false};
    if (prev == C::hangulL && isOneOf(cur, {C::hangulL, C::hangulV, C::hangulLV, C::hangulLVT}))
        return {true, false};
    if (isOneOf(prev, {C::hangulLV, C::hangulV}) && isOneOf(cur, {C::hangulV, C::hangulT}))
        return {true, false};
    if (isOneOf(prev, {C::hangulLVT, C::hangulT}) && cur == C::hangulT) return {true, false};
    // State 4 means the previous indicator already closed a pair. Four in a row therefore give
    // join, boundary, join: two clusters of two.
    if (prev == C::regionalIndicator && cur == C::regionalIndicator)
        return {state != 4, state != 4};
    if (prev == C::zwj && isOneOf(cur, {C::extendedPictographic, C::emojiModifierBase}) &&
        emojiPending)
        return {true, false};
    if (prev == C::emojiModifierBase && cur == C::emojiModifier) return {true, false};
    if (isOneOf(prev, {C::conjunctLinker, C::spacingLinker}) && cur == C::conjunctConsonant)
        return {true, false};
    if (isOneOf(prev, {C::zwj, C::extend}) && cur == C::conjunctConsonant && conjunctPending)
        return {true, false};
    return {false, false};
}

// The state after a joined pair.
constexpr unsigned nextState(unsigned state, C prev, C cur) {
    // A pictographic followed by ZWJ sets the emoji bit, which lets the next pictographic join.
    // ZWJ is left out of the pending list below, so a second ZWJ clears the bit and a pictographic
    // after it starts a new cluster.
    const bool emojiPending = (state & 2u) != 0;
    const bool conjunctPending = (state & 1u) != 0;
    const bool pictographic = isOneOf(prev, {C::extendedPictographic, C::emojiModifierBase});
    const bool emoji =
        (pictographic && isExtending(cur)) ||
        (prev == C::emojiModifierBase && cur == C::emojiModifier) ||
        (emojiPending &&
         isOneOf(prev, {C::extendEndsConjunct, C::emojiModifier, C::extend, C::conjunctLinker}) &&
         isExtending(cur));
    const bool zwjOrExtend = isOneOf(cur, {C::zwj, C::extend});
    // A consonant right after a linker joins without this bit; it is needed only when ZWJ or
    // extend codepoints stand between them. An emoji, a linker and an extend give state 3, as both
    // bits hold.
    const bool conjunct = (isOneOf(prev, {C::conjunctLinker, C::spacingLinker}) && zwjOrExtend) ||
                          (conjunctPending && isOneOf(prev, {C::zwj, C::extend}) && zwjOrExtend);
    return (emoji ? 2u : 0u) + (conjunct ? 1u : 0u);
}

constexpr std::array<std::uint8_t, kGraphemeBreakTableSize> buildTable() {
    std::array<std::uint8_t, kGraphemeBreakTableSize> table{};
    for (unsigned state = 0; state <= 4; ++state) {
        for (unsigned prev = 0; prev < kGraphemeBreakClassCount; ++prev) {
            for (unsigned cur = 0; cur < kGraphemeBreakClassCount; ++cur) {
                const PairRule rule = decide(state, C(prev), C(cur));
                std::uint8_t entry = 1;  // boundary; the next cluster starts from state 0
                if (rule.join) {
                    const unsigned next =
                        rule.regionalPair ? 4u : nextState(state, C(prev), C(cur));
                    // Bit 0 stays clear for a join. Two regional indicators from state 0 use index
                    // 0 | 2 << 3 | 2 << 8 = 528 and store 4 << 1 = 8; from state 4, index 532
                    // holds 1.
                    entry = static_cast<std::uint8_t>(next << 1);
                }
                table[state | prev << 3 | cur << 8] = entry;
            }
        }
    }
    return table;
}

}  // namespace

// constinit guarantees the table is filled before any dynamic initialization, so static
// initializers elsewhere can read it.
constinit const std::array<std::uint8_t, kGraphemeBreakTableSize> kGraphemeBreakTable =
    buildTable();

bool graphemeJoins(const std::uint32_t* cluster, std::size_t count, std::uint32_t cp) {
    if (count == 0) return false;  // nothing to join
    GraphemeBreakState state = GraphemeBreakState::none;
    GraphemeBreakClass previous = codepointProperty(cluster[0]).breakClass();
    // Boundaries inside the cluster are not checked, so the caller must pass a single cluster. The
    // cost grows with its length.
    for (std::size_t i = 1; i < count; ++i) {
        const GraphemeBreakClass current = codepointProperty(cluster[i]).breakClass();
        state = graphemeBreak(state, previous, current).next;
        previous = current;
    }
    return !graphemeBreak(state, previous, codepointProperty(cp).breakClass()).boundary;
}

}  // namespace zaririrovi
