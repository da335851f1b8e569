#include "osc/OscNotification.h"

#include "osc/OscUtf8.h"

namespace zaririrovi {
namespace {

constexpr std::string_view kWhitespace = "\t\n\v\f\r ";
constexpr std::string_view kEncodingCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_+./,(){}[]*&^%$#@!`~=?";

std::string_view trimWhitespace(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kWhitespace);
    return text.substr(first, last - first + 1);
}

// The value of the first "e" field made only of the permitted characters, or none.
std::optional<std::string_view> encodingField(std::string_view metadata) {
    bool more = true;
    while (more) {
        const std::size_t end = metadata.find(':');
        const std::string_view field = metadata.substr(0, end);
        more = end != std::string_view::npos;
        if (more) metadata.remove_prefix(end + 1);
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos) continue;
        if (trimWhitespace(field.substr(0, equals)) != "e") continue;
        const std::string_view value = trimWhitespace(field.substr(equals + 1));
        if (value.find_first_not_of(kEncodingCharacters) == std::string_view::npos) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<osc::ShowDesktopNotification> parseRxvtExtension(OscPayload& payload) {
    constexpr std::string_view kScope = "osc_rxvt_extension";
    if (!payload.appendNul()) {
        return std::nullopt;
    }
    const std::string_view text = payload.bytes();
    const std::size_t first = text.find(';');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view name = text.substr(0, first);
    if (name != "notify") {
        logFormatted(LogLevel::warning, kScope,
                     [&](LogWriter& line) { line << "unknown rxvt extension: " << name; });
        return std::nullopt;
    }
    const std::size_t second = text.find(';', first + 1);
    if (second == std::string_view::npos) {
        logFormatted(LogLevel::warning, kScope,
                     [](LogWriter& line) { line << "rxvt notify extension is missing the title"; });
        return std::nullopt;
    }
    payload.data[second] = '\0';  // so the title reads as NUL-terminated text too
    return osc::ShowDesktopNotification{text.substr(first + 1, second - first - 1),
                                        text.substr(second + 1)};
}

std::optional<osc::KittyNotification> parseKittyNotification(std::string_view payload,
                                                             bool terminatedByBel) {
    constexpr std::string_view kScope = "kitty_desktop_notification";
    const std::size_t separator = payload.find(';');
    if (separator == std::string_view::npos) {
        logFormatted(LogLevel::warning, kScope,
                     [](LogWriter& line) { line << "missing semicolon before payload"; });
        return std::nullopt;
    }
    osc::KittyNotification command{payload.substr(0, separator), payload.substr(separator + 1),
                                   terminatedByBel};
    const std::size_t limit = encodingField(command.metadata) == "1"
                                  ? kKittyNotificationMaxBase64Payload
                                  : kKittyNotificationMaxPayload;
    if (command.payload.size() > limit) {
        logFormatted(LogLevel::warning, kScope, [&](LogWriter& line) {
            line << "payload is too large: size=" << std::uint64_t{command.payload.size()}
                 << " max=" << std::uint64_t{limit};
        });
        return std::nullopt;
    }
    if (!isEscapeCodeSafeUtf8(command.payload)) {
        logFormatted(LogLevel::warning, kScope,
                     [](LogWriter& line) { line << "payload is not escape code safe UTF-8"; });
        return std::nullopt;
    }
    return command;
}

}  // namespace zaririrovi
