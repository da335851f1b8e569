#pragma once

#include <cstddef>
#include <string_view>

namespace zaririrovi {

// The terminfo capabilities XTGETTCAP answers, each with its complete answer: ESC "P1+r", the
// name as upper-case hexadecimal, "=" and the value's bytes as upper-case hexadecimal, ESC "\"
// (a boolean capability has no "=" and value). Built at compile time; looked up by the length
// of the hex name, then by binary search among the names of that length.
class XtgettcapTable final {
  public:
    static constexpr size_t entryCount = 272;
    static constexpr size_t booleanCount = 15;
    // Names of 2 to 7 characters: 4 to 14 hex digits.
    static constexpr size_t minHexNameLength = 4;
    static constexpr size_t maxHexNameLength = 14;

    struct Entry {
        std::string_view hexName;
        std::string_view reply;
    };

    // The answer for a capability named by its upper-case hex encoding; empty when the table
    // does not hold it.
    static std::string_view find(std::string_view hexName) noexcept;
    // Every entry, in lookup order (index below entryCount).
    static Entry entry(size_t index) noexcept;
};

}  // namespace zaririrovi
