#include "osc/OscKittyColor.h"

#include <array>
#include <new>

namespace zaririrovi {
namespace {

constexpr std::string_view kScope = "osc_kitty_color";

constexpr std::array<std::string_view, 8> kSpecialKeyNames = {
    "foreground", "background",  "selection_foreground", "selection_background",
    "cursor",     "cursor_text", "visual_bell",          "second_transparent_background",
};

std::optional<KittyColorKey> parseKey(std::string_view key) {
    for (std::size_t i = 0; i < kSpecialKeyNames.size(); ++i) {
        if (key == kSpecialKeyNames[i]) {
            return KittyColorKey{true, static_cast<std::uint8_t>(i)};
        }
    }
    if (key.empty()) return std::nullopt;
    unsigned index = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        index = index * 10 + static_cast<unsigned>(c - '0');
        if (index > 255) return std::nullopt;
    }
    return KittyColorKey{false, static_cast<std::uint8_t>(index)};
}

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

std::string_view kittyColorKeyName(KittyColorSpecialKey key) {
    return kSpecialKeyNames[static_cast<std::size_t>(key)];
}

bool parseKittyColorRequests(std::string_view payload,
                             std::pmr::vector<KittyColorRequest>& requests) {
    std::string_view rest = payload;
    bool last = false;
    while (!last) {
        const std::size_t end = rest.find(';');
        const std::string_view item = rest.substr(0, end);
        last = end == std::string_view::npos;
        if (!last) rest.remove_prefix(end + 1);

        if (requests.size() >= kKittyColorMaxRequests) {
            logFormatted(LogLevel::warning, kScope, [](LogWriter& line) {
                line << "exceeded limit for number of keys in kitty color protocol, ignoring";
            });
            requests.clear();
            requests.shrink_to_fit();
            return false;
        }
        if (item.empty() || item.front() == '=') {
            logFormatted(LogLevel::warning, kScope, [](LogWriter& line) {
                line << "zero length key in kitty color protocol";
            });
            continue;
        }
        const std::size_t equals = item.find('=');
        const std::string_view keyText = item.substr(0, equals);
        const auto key = parseKey(keyText);
        if (!key) {
            logFormatted(LogLevel::warning, kScope, [&](LogWriter& line) {
                line << "unknown key in kitty color protocol: " << keyText;
            });
            continue;
        }
        KittyColorRequest request;
        request.key = *key;
        const std::string_view value = equals == std::string_view::npos
                                           ? std::string_view{}
                                           : trimSpaces(item.substr(equals + 1));
        if (value.empty()) {
            request.operation = KittyColorOperation::reset;
        } else if (value == "?") {
            request.operation = KittyColorOperation::query;
        } else if (const auto rgb = OscColor::parse(value)) {
            request.operation = KittyColorOperation::set;
            request.value = *rgb;
        } else {
            logFormatted(LogLevel::warning, kScope, [&](LogWriter& line) {
                line << "invalid color format in kitty color protocol: " << value;
            });
            continue;
        }
        try {
            requests.push_back(request);
        } catch (const std::bad_alloc&) {
            logFormatted(LogLevel::warning, kScope, [](LogWriter& line) {
                line << "unable to append kitty color protocol option: " << CoreError::outOfMemory;
            });
        }
    }
    return true;
}

}  // namespace zaririrovi
