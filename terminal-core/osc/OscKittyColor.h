// The kitty colour protocol (OSC 21): a list of queries, sets and resets of named dynamic
// colours and palette entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string_view>
#include <vector>

#include "base/CoreLog.h"
#include "osc/OscColor.h"

namespace zaririrovi {

enum class KittyColorSpecialKey : std::uint8_t {
    foreground = 0,
    background = 1,
    selectionForeground = 2,
    selectionBackground = 3,
    cursor = 4,
    cursorText = 5,
    visualBell = 6,
    secondTransparentBackground = 7,
};

// A palette index (0-255) or a named dynamic colour.
struct KittyColorKey {
    bool special = false;
    std::uint8_t index = 0;  // palette index, or the KittyColorSpecialKey value

    friend bool operator==(const KittyColorKey&, const KittyColorKey&) = default;
};

enum class KittyColorOperation : std::uint8_t { query = 0, set = 1, reset = 2 };

struct KittyColorRequest {
    ColorRgb value;  // set only
    KittyColorKey key;
    KittyColorOperation operation = KittyColorOperation::query;

    friend bool operator==(const KittyColorRequest&, const KittyColorRequest&) = default;
};

inline constexpr std::size_t kKittyColorMaxRequests = 526;

// The name of a special key as the protocol writes it.
std::string_view kittyColorKeyName(KittyColorSpecialKey key);

// Parses an OSC 21 payload into `requests` (which uses the parser's allocator). Bad items are
// logged under "osc_kitty_color" and skipped; false (the whole command dropped, `requests`
// emptied) when the request limit is passed.
bool parseKittyColorRequests(std::string_view payload,
                             std::pmr::vector<KittyColorRequest>& requests);

}  // namespace zaririrovi
