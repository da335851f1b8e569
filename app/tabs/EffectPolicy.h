// What a program's reports may do to the interface: a safe window title and the clipboard-write
// decision with its message.
#pragma once

#include <optional>
#include <string>

namespace Ombry::EffectPolicy {

inline constexpr std::size_t maximumTitleBytes = 4096;

// An empty title becomes "~"; one over 4096 bytes or holding control or bidirectional-override
// characters becomes "Ombry"; any other title stays.
std::string safeTitle(const std::string& title);

struct ClipboardDecision {
    std::string message;
    bool refused = false;
};
// host: the remote pane's label, none for a local pane.
ClipboardDecision clipboardWrite(std::size_t characters, const std::optional<std::string>& host,
                                 bool allowRemote);

}  // namespace Ombry::EffectPolicy
