// What a program in a pane may do to the interface: whether its clipboard write goes ahead and
// what the user is told, and the title shown for the one it asked for. Pure functions, safe
// from any thread.
//
// Invariants: every input gives a decision or a title; a title that is too long, holds an
// invisible or direction-changing character, is not valid UTF-8 or holds a secret is never
// shown: the product name stands in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary::EffectPolicy {

inline constexpr std::size_t maximumTitleBytes = 4096;
inline constexpr std::string_view productTitle = "Ombry";
inline constexpr std::string_view emptyTitle = "~";

struct ClipboardDecision {
    enum class Case { allow, refuse };
    Case decision = Case::refuse;
    std::string notice;  // shown in both cases

    static ClipboardDecision allow(std::string notice) { return {Case::allow, std::move(notice)}; }
    static ClipboardDecision refuse(std::string notice) {
        return {Case::refuse, std::move(notice)};
    }
    bool allows() const { return decision == Case::allow; }
    friend bool operator==(const ClipboardDecision&, const ClipboardDecision&) = default;
};

// characters: user-perceived characters of the text; host: the remote host's label, absent for
// a local program; allowRemote: the user's "Allow Remote Hosts to Copy".
ClipboardDecision clipboardDecision(std::int64_t characters, const std::optional<std::string>& host,
                                    bool allowRemote);

// "~" for an empty title; "Ombry" for one over 4,096 bytes, not valid UTF-8, holding an unsafe
// scalar or a secret of the default secret rules; otherwise the title unchanged.
std::string displayTitle(std::string_view title);

// Whether the scalar is a control, a direction mark, a line or paragraph separator, an
// embedding, override or isolate.
bool isUnsafeTitleScalar(char32_t scalar);

// The text (or the fallback when it is empty), after "[source] " when a source is given.
std::string label(std::string_view text, std::string_view fallback,
                  const std::optional<std::string>& source);

}  // namespace OmbryLibrary::EffectPolicy
