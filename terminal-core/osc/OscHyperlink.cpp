#include "osc/OscHyperlink.h"

namespace zaririrovi {

std::optional<std::variant<osc::HyperlinkStart, osc::HyperlinkEnd>> parseHyperlink(
    OscPayload& payload) {
    if (!payload.appendNul()) {
        return std::nullopt;
    }
    const std::string_view text = payload.bytes();
    const std::size_t separator = text.find(';');
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<std::string_view> id;
    std::string_view params = text.substr(0, separator);
    const std::string_view uri = text.substr(separator + 1);

    // ':'-separated key=value pairs; an empty one or one without '=' ends the list.
    bool more = true;
    while (more) {
        const std::size_t end = params.find(':');
        const std::string_view param = params.substr(0, end);
        more = end != std::string_view::npos;
        if (more) params.remove_prefix(end + 1);
        const std::size_t equals = param.find('=');
        if (param.empty() || equals == std::string_view::npos) {
            break;
        }
        const std::string_view key = param.substr(0, equals);
        const std::string_view value = param.substr(equals + 1);
        if (key == "id") {
            if (!value.empty()) id = value;
        } else {
            logFormatted(LogLevel::warning, "osc_hyperlink", [&](LogWriter& line) {
                line << "unknown hyperlink option: '" << key << "'";
            });
        }
    }

    if (!uri.empty()) {
        return osc::HyperlinkStart{uri, id};
    }
    if (id) {
        return std::nullopt;
    }
    return osc::HyperlinkEnd{};
}

}  // namespace zaririrovi
