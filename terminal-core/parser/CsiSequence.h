#pragma once

// One complete control sequence introduced by CSI, as the VT parser collects it: numeric
// parameters with their separators, intermediate bytes (private markers included) and the
// final byte.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zaririrovi {

// The numeric parameters of a sequence, in order. Every value has already saturated at 65535
// while its digits were read; an empty parameter between separators is 0.
struct CsiParameters {
    static constexpr std::size_t kMaxCount = 24;
    static constexpr std::uint32_t kSeparatorMask = (1u << kMaxCount) - 1;

    std::array<std::uint16_t, kMaxCount> values{};
    std::uint8_t count = 0;
    // Bit i set: the separator that ended parameter i was ':' rather than ';'.
    std::uint32_t colonBits = 0;

    // The meaningful values; a count above the capacity is read as the capacity.
    std::span<const std::uint16_t> view() const {
        return {values.data(), std::min<std::size_t>(count, kMaxCount)};
    }
    std::size_t size() const { return view().size(); }
    // Parameter i, or 0 past the end (an absent parameter reads as 0).
    std::uint16_t at(std::size_t i) const { return i < size() ? values[i] : 0; }
    bool anyColon() const { return (colonBits & kSeparatorMask) != 0; }

    bool operator==(const CsiParameters&) const = default;
};

struct CsiSequence {
    static constexpr std::size_t kMaxIntermediates = 4;

    CsiParameters parameters;
    std::array<std::uint8_t, kMaxIntermediates> intermediates{};
    std::uint8_t intermediateCount = 0;
    std::uint8_t finalByte = 0;

    std::string_view intermediateBytes() const {
        return {reinterpret_cast<const char*>(intermediates.data()),
                std::min<std::size_t>(intermediateCount, kMaxIntermediates)};
    }

    // Completes the record the parser holds when the final byte arrives: a parameter still
    // being read (one with digits) becomes the last parameter. When 24 parameters were
    // already stored the sequence is dropped without a word: none.
    static std::optional<CsiSequence> completed(const CsiSequence& collected,
                                                std::uint16_t pendingParameter,
                                                bool pendingHasDigits);
    // The same completion in place, without a copy: false (and nothing changed) when the
    // sequence is dropped.
    bool complete(std::uint16_t pendingParameter, bool pendingHasDigits) {
        if (parameters.count >= CsiParameters::kMaxCount) return false;
        if (pendingHasDigits) parameters.values[parameters.count++] = pendingParameter;
        return true;
    }

    bool operator==(const CsiSequence&) const = default;
};

// The log form of a sequence: "ESC [ ", the intermediates, " { ", the parameters in decimal
// joined by ", ", " } " and the final byte; separators are not shown. `out` is anything with
// append(std::string_view): a std::string, or the LogWriter of a log line.
template <typename Out>
void formatCsi(Out& out, const CsiSequence& csi) {
    out.append(std::string_view("ESC [ "));
    out.append(csi.intermediateBytes());
    out.append(std::string_view(" { "));
    const auto values = csi.parameters.view();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) out.append(std::string_view(", "));
        char digits[8];
        const auto end = std::to_chars(digits, digits + sizeof digits, values[i]).ptr;
        out.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    out.append(std::string_view(" } "));
    const char finalByte = static_cast<char>(csi.finalByte);
    out.append(std::string_view(&finalByte, 1));
}

}  // namespace zaririrovi
