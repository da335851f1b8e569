#include "osc/OscSemanticPrompt.h"

#include <array>
#include <utility>

namespace zaririrovi {
namespace {

constexpr std::array<std::pair<char, SemanticPromptAction>, 8> kMarks = {{
    {'L', SemanticPromptAction::freshLine},
    {'A', SemanticPromptAction::newPrompt},
    {'N', SemanticPromptAction::newCommand},
    {'P', SemanticPromptAction::promptStart},
    {'B', SemanticPromptAction::inputStart},
    {'I', SemanticPromptAction::inputStartUntilEol},
    {'C', SemanticPromptAction::outputStart},
    {'D', SemanticPromptAction::commandEnd},
}};

// Calls `visit(key, value, hasValue)` for each ';'-separated option until it returns true.
template <typename Visit>
void forEachOption(std::string_view options, Visit&& visit) {
    bool more = true;
    while (more) {
        const std::size_t end = options.find(';');
        const std::string_view option = options.substr(0, end);
        more = end != std::string_view::npos;
        if (more) options.remove_prefix(end + 1);
        const std::size_t equals = option.find('=');
        if (equals == std::string_view::npos) continue;
        if (visit(option.substr(0, equals), option.substr(equals + 1))) return;
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Copies bytes, a backslash taking the next byte; 0 for a bad escape.
std::size_t decodeShellEscapes(std::string_view text, std::span<char> out) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            if (++i == text.size()) return 0;
            switch (text[i]) {
                case ' ':
                case '"':
                case '$':
                case '\'':
                case '\\':
                    c = text[i];
                    break;
                case 'e':
                    c = '\x1b';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                case 'v':
                    c = '\v';
                    break;
                default:
                    return 0;
            }
        }
        out[length++] = c;
    }
    return length;
}

std::size_t decodeShellQuoted(std::string_view value, std::span<char> out) {
    if (value.starts_with("$'")) {
        if (value.size() < 3 || value.back() != '\'') return 0;
        return decodeShellEscapes(value.substr(2, value.size() - 3), out);
    }
    if (value.starts_with('\'')) {
        if (value.size() < 2 || value.back() != '\'') return 0;
        return decodeShellEscapes(value.substr(1, value.size() - 2), out);
    }
    return decodeShellEscapes(value, out);
}

std::size_t decodePercent(std::string_view value, std::span<char> out) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '%') {
            if (value.size() - i < 3) return 0;
            const int high = hexValue(value[i + 1]);
            const int low = hexValue(value[i + 2]);
            if (high < 0 || low < 0) return 0;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        out[length++] = c;
    }
    return length;
}

}  // namespace

std::optional<osc::SemanticPrompt> parseSemanticPrompt(std::string_view payload) {
    if (payload.empty()) {
        return std::nullopt;
    }
    for (const auto& [letter, action] : kMarks) {
        if (payload[0] != letter) continue;
        if (payload.size() == 1) return osc::SemanticPrompt{action, {}};
        if (action == SemanticPromptAction::freshLine || payload[1] != ';') return std::nullopt;
        return osc::SemanticPrompt{action, payload.substr(2)};
    }
    return std::nullopt;
}

std::optional<std::string_view> SemanticPromptOptions::find(std::string_view key) const {
    std::optional<std::string_view> found;
    forEachOption(options_, [&](std::string_view k, std::string_view v) {
        if (k != key) return false;
        found = v;
        return true;
    });
    return found;
}

std::optional<SemanticPromptKind> SemanticPromptOptions::promptKind() const {
    const auto value = find("k");
    if (!value || value->size() != 1) return std::nullopt;
    switch ((*value)[0]) {
        case 'i':
            return SemanticPromptKind::initial;
        case 'r':
            return SemanticPromptKind::right;
        case 'c':
            return SemanticPromptKind::continuation;
        case 's':
            return SemanticPromptKind::secondary;
        default:
            return std::nullopt;
    }
}

std::optional<PromptRedraw> SemanticPromptOptions::redraw() const {
    const auto value = find("redraw");
    if (!value) return std::nullopt;
    if (*value == "1") return PromptRedraw::full;
    if (*value == "0") return PromptRedraw::none;
    if (*value == "last") return PromptRedraw::lastLine;
    return std::nullopt;
}

std::optional<PromptClickMode> SemanticPromptOptions::clickMode() const {
    if (const auto value = find("click_events")) {
        if (*value == "1") return PromptClickMode{PromptClickSource::clickEvents, 0};
        if (*value == "2") return PromptClickMode{PromptClickSource::clickEvents, 1};
    }
    if (const auto value = find("cl")) {
        constexpr std::array<std::string_view, 4> kValues = {"line", "m", "v", "w"};
        for (std::uint32_t i = 0; i < kValues.size(); ++i) {
            if (*value == kValues[i]) return PromptClickMode{PromptClickSource::cl, i};
        }
    }
    return std::nullopt;
}

std::optional<std::int32_t> SemanticPromptOptions::exitStatus() const {
    std::string_view text = options_.substr(0, options_.find(';'));
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulate as a negative number so that INT32_MIN fits.
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 - (c - '0');
        if (value < INT32_MIN) return std::nullopt;
    }
    if (!negative) {
        if (value < -INT32_MAX) return std::nullopt;
        value = -value;
    }
    return static_cast<std::int32_t>(value);
}

std::string_view SemanticPromptOptions::errorText() const {
    return find("err").value_or(std::string_view{});
}

std::size_t SemanticPromptOptions::commandLine(std::span<char> out) const {
    if (out.size() < options_.size()) return 0;
    if (const auto value = find("cmdline")) return decodeShellQuoted(*value, out);
    if (const auto value = find("cmdline_url")) return decodePercent(*value, out);
    return 0;
}

}  // namespace zaririrovi
