#pragma once

// A refused or unsupported control sequence, as data: the decoder returns it and its caller
// logs it with logCsiWarning. The message is a fixed text followed by one rendered value; it is
// only formatted when a log hook is installed.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/CoreLog.h"
#include "base/LogOnceSet.h"
#include "parser/CsiSequence.h"

namespace zaririrovi {

struct CsiWarning {
    using Level = LogLevel;

    // What follows the fixed text.
    enum class Follows : std::uint8_t {
        sequence,       // the sequence in its log form (formatCsi)
        intermediates,  // the intermediate bytes as received
        number,         // `number` in decimal
        tabClearMode,   // `number` as a tab-clear mode: ".current", ".all" or "@fromBackingInt(n)"
    };

    static constexpr std::string_view kScope = LogScope::stream;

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

    // Appends the full message, the text and then what follows it, to anything with
    // append(std::string_view): a std::string or a LogWriter.
    template <typename Out>
    void appendMessage(Out& out, const CsiSequence& csi) const;

    bool operator==(const CsiWarning&) const = default;
};

// Logs the warning under "stream" at its level; a once-only warning only when its key enters
// `once`.
void logCsiWarning(const CsiWarning& warning, const CsiSequence& csi,
                   LogOnceSet& once = LogOnceSet::shared()) noexcept;

template <typename Out>
void CsiWarning::appendMessage(Out& out, const CsiSequence& csi) const {
    const auto appendDecimal = [&out](std::uint32_t value) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    };
    out.append(text);
    switch (follows) {
        case Follows::sequence:
            formatCsi(out, csi);
            break;
        case Follows::intermediates:
            out.append(csi.intermediateBytes());
            break;
        case Follows::number:
            appendDecimal(number);
            break;
        case Follows::tabClearMode:
            if (number == 0) {
                out.append(std::string_view(".current"));
            } else if (number == 3) {
                out.append(std::string_view(".all"));
            } else {
                out.append(std::string_view("@fromBackingInt("));
                appendDecimal(number);
                out.append(std::string_view(")"));
            }
            break;
    }
}

}  // namespace zaririrovi
