/*
 * Turns a metadata-and-text payload into a sizing command, strict about the text and lenient about
 * the metadata. parseTextSizing splits at the semicolon and checks the text first, where a failure
 * discards the whole request. It then passes the colon-separated items to applyItem, which finds
 * the key in a table and either stores the number or logs a warning and leaves the command as it
 * was.
 */
#include "osc/OscTextSizing.h"

#include "osc/OscUtf8.h"

namespace zaririrovi {
namespace {

constexpr std::string_view kScope = "kitty_text_sizing";

// Both bounds are inclusive; the member pointer lets one loop set whichever field the key names.
struct KeyRange {
    char key;
    std::uint8_t low;
    std::uint8_t high;
    std::uint8_t osc::KittyTextSizing::*field;
};

constexpr KeyRange kKeys[] = {
    {'s', 1, 7, &osc::KittyTextSizing::scale},
    {'w', 0, 7, &osc::KittyTextSizing::width},
    {'n', 0, 15, &osc::KittyTextSizing::numerator},
    {'d', 0, 15, &osc::KittyTextSizing::denominator},
    {'v', 0, 2, &osc::KittyTextSizing::verticalAlignment},
    {'h', 0, 2, &osc::KittyTextSizing::horizontalAlignment},
};
// The largest high in kKeys, tested before the key is looked up: x=20 logs an invalid value, x=3
// an unknown key.
constexpr unsigned kMaxValue = 15;

std::optional<unsigned> parseSmallNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Tested after each digit, so value never passes 2559 and cannot wrap, however many digits
        // follow.
        if (value > 255) return std::nullopt;
    }
    return value;
}

void applyItem(std::string_view item, osc::KittyTextSizing& command) {
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
        logFormatted(LogLevel::warning, kScope, [&](LogWriter& line) {
            line << (item.size() == 1 ? "missing value" : "key must be a single character");
        });
        return;
    }
    if (equals != 1) {
        logFormatted(LogLevel::warning, kScope,
                     [](LogWriter& line) { line << "key must be a single character"; });
        return;
    }
    const char key = item[0];
    // The equals sign is at index 1, so substr(2) cannot throw; s= gives an empty value, which
    // parseSmallNumber refuses.
    std::string_view value = item.substr(2);
    // A second equals sign ends the value: s=2=9 sets scale to 2.
    value = value.substr(0, value.find('='));
    auto invalid = [&] {
        logFormatted(LogLevel::warning, kScope, [&](LogWriter& line) {
            line << "invalid value for key '" << key << "': " << CoreError::invalidValue;
        });
    };
    const auto number = parseSmallNumber(value);
    if (!number || *number > kMaxValue) {
        invalid();
        return;
    }
    for (const KeyRange& range : kKeys) {
        if (range.key == key) {
            if (*number < range.low || *number > range.high) {
                invalid();
            } else {
                // When a key repeats, the last valid value wins.
                command.*range.field = static_cast<std::uint8_t>(*number);
            }
            return;
        }
    }
    logFormatted(LogLevel::warning, kScope, [&](LogWriter& line) {
        line << "unknown key: '" << std::string_view(&key, 1) << "'";
    });
}

}  // namespace

std::optional<osc::KittyTextSizing> parseTextSizing(OscPayload& payload) {
    if (!payload.appendNul()) {
        return std::nullopt;
    }
    const std::string_view text = payload.bytes();
    // Only the first semicolon separates, so the text may contain more.
    const std::size_t separator = text.find(';');
    if (separator == std::string_view::npos) {
        logFormatted(LogLevel::warning, kScope,
                     [](LogWriter& line) { line << "missing semicolon before payload"; });
        return std::nullopt;
    }
    osc::KittyTextSizing command;
    command.text = text.substr(separator + 1);
    if (command.text.size() > kTextSizingMaxText) {
        logFormatted(LogLevel::warning, kScope,
                     [](LogWriter& line) { line << "payload is too long"; });
        return std::nullopt;
    }
    if (!isEscapeCodeSafeUtf8(command.text)) {
        logFormatted(LogLevel::warning, kScope,
                     [](LogWriter& line) { line << "payload is not escape code safe UTF-8"; });
        return std::nullopt;
    }
    std::string_view metadata = text.substr(0, separator);
    // Empty metadata skips the loop, but a trailing colon, as in s=2:, still yields an empty last
    // item, which logs a warning.
    bool more = !metadata.empty();
    while (more) {
        const std::size_t end = metadata.find(':');
        const std::string_view item = metadata.substr(0, end);
        more = end != std::string_view::npos;
        if (more) metadata.remove_prefix(end + 1);
        applyItem(item, command);
    }
    return command;
}

}  // namespace zaririrovi
