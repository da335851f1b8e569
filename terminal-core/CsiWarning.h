#pragma once

// A refused or unsupported control sequence, as data: the decoder returns it and its caller
// logs it through the core's log hook. The message is a fixed text followed by one rendered
// value; it is only formatted when someone asks for it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "CsiSequence.h"
#include "LogOnceSet.h"

namespace zaririrovi {

struct CsiWarning {
    // Log levels of the core: 0 error, 1 warning.
    enum class Level : std::uint8_t { error = 0, warning = 1 };

    // What follows the fixed text.
    enum class Follows : std::uint8_t {
        sequence,       // the sequence in its log form (formatCsi)
        intermediates,  // the intermediate bytes as received
        number,         // `number` in decimal
        tabClearMode,   // `number` as a tab-clear mode: ".current", ".all" or "@fromBackingInt(n)"
    };

    static constexpr std::string_view kScope = "stream";

    Level level = Level::warning;
    std::string_view text;  // static storage
    Follows follows = Follows::sequence;
    std::uint32_t number = 0;
    std::optional<std::uint16_t> onceKey;  // a once-only warning's key in the LogOnceSet

    // Whether to log it: always for an ordinary warning; for a once-only one only when its
    // key enters the set (the key is recorded whether or not a log hook is installed).
    bool admit(LogOnceSet& once = LogOnceSet::shared()) const {
        return !onceKey || once.claim(*onceKey);
    }

    // Appends the full message: the text, then what follows it.
    void appendMessage(std::string& out, const CsiSequence& csi) const;

    bool operator==(const CsiWarning&) const = default;
};

}  // namespace zaririrovi
