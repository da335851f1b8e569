// The zsh (plain, extended and metafied), bash and fish history formats.
#include <charconv>
#include <cmath>

#include "OmbryLibrary/history/ShellHistoryImporter.h"
#include "OmbryLibrary/process/LossyText.h"

namespace OmbryLibrary::ShellHistoryImporter {
namespace {

constexpr unsigned char zshMeta = 0x83;

struct Item {
    std::string command;
    std::optional<double> time;  // seconds since 1970
};

std::string unmetafied(std::span<const char> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (static_cast<unsigned char>(bytes[index]) == zshMeta) {
            if (++index < bytes.size()) out.push_back(static_cast<char>(bytes[index] ^ 0x20));
        } else {
            out.push_back(bytes[index]);
        }
    }
    return out;
}

std::vector<std::string_view> lines(std::string_view text, bool keepEmpty) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        const auto line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (keepEmpty || !line.empty()) result.push_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return result;
}

std::vector<Item> zshItems(std::string_view text) {
    std::vector<Item> items;
    std::optional<Item> pending;
    for (auto line : lines(text, true)) {
        if (!pending) {
            pending = Item{};
            const auto semicolon = line.find(';');
            if (line.starts_with(": ") && semicolon != std::string_view::npos) {
                const auto fields = line.substr(2, semicolon - 2);
                const auto first = fields.find_first_not_of(':');
                if (first != std::string_view::npos) {
                    const auto end = fields.find(':', first);
                    pending->time = decimalTime(
                        fields.substr(first, end == std::string_view::npos ? end : end - first));
                }
                line = line.substr(semicolon + 1);
            }
        }
        if (line.ends_with('\\')) {
            pending->command.append(line.substr(0, line.size() - 1));
            pending->command.push_back('\n');
            continue;
        }
        pending->command.append(line);
        if (!pending->command.empty()) items.push_back(std::move(*pending));
        pending.reset();
    }
    return items;
}

std::vector<Item> bashItems(std::string_view text) {
    std::vector<Item> items;
    std::optional<double> time;
    for (const auto line : lines(text, false)) {
        if (line.starts_with('#')) {
            if (const auto stamp = decimalTime(line.substr(1))) {
                time = stamp;
                continue;
            }
        }
        items.push_back({std::string(line), time});
        time.reset();
    }
    return items;
}

std::string fishUnescaped(std::string_view text) {
    std::string out;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '\\') {
            out.push_back(text[index]);
        } else if (index + 1 < text.size()) {
            ++index;
            out.push_back(text[index] == 'n' ? '\n' : text[index]);
        }
    }
    return out;
}

std::vector<Item> fishItems(std::string_view text) {
    std::vector<Item> items;
    for (const auto line : lines(text, false)) {
        if (line.starts_with("- cmd: ")) {
            items.push_back({fishUnescaped(line.substr(7)), std::nullopt});
        } else if (line.starts_with("  when: ") && !items.empty()) {
            if (const auto stamp = decimalTime(line.substr(8))) items.back().time = stamp;
        }
    }
    return items;
}

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

}  // namespace

std::optional<double> decimalTime(std::string_view text) {
    // sign? (digits [. digits?] | . digits) ([eE] sign? digits)?
    std::size_t index = 0;
    if (index < text.size() && (text[index] == '+' || text[index] == '-')) ++index;
    const auto mantissa = index;
    std::size_t digits = 0;
    while (index < text.size() && isDigit(text[index])) ++index, ++digits;
    if (index < text.size() && text[index] == '.') {
        ++index;
        while (index < text.size() && isDigit(text[index])) ++index, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (index < text.size() && (text[index] == 'e' || text[index] == 'E')) {
        ++index;
        if (index < text.size() && (text[index] == '+' || text[index] == '-')) ++index;
        std::size_t exponentDigits = 0;
        while (index < text.size() && isDigit(text[index])) ++index, ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (index != text.size()) return std::nullopt;
    double value = 0;
    const auto* begin = text.data() + mantissa;
    const auto result =
        std::from_chars(begin, text.data() + text.size(), value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return mantissa > 0 && text[0] == '-' ? -value : value;
}

std::vector<HistoryEntry> parse(std::span<const char> bytes, HistoryEntry::Source source,
                                const std::optional<std::string>& host, double now) {
    std::string text;
    if (source == HistoryEntry::Source::zsh) {
        text = lossyUTF8(unmetafied(bytes));
    } else {
        text = lossyUTF8(std::string_view(bytes.data(), bytes.size()));
    }
    std::vector<Item> items;
    switch (source) {
        case HistoryEntry::Source::zsh:
            items = zshItems(text);
            break;
        case HistoryEntry::Source::bash:
            items = bashItems(text);
            break;
        case HistoryEntry::Source::fish:
            items = fishItems(text);
            break;
        case HistoryEntry::Source::ombry:
            break;
    }
    const double base = now - (untimedBaseSeconds + static_cast<double>(items.size()));
    std::vector<HistoryEntry> entries;
    entries.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        HistoryEntry entry;
        entry.command = std::move(items[index].command);
        entry.startedAt = items[index].time ? HistoryEntry::fromUnix(*items[index].time)
                                            : base + static_cast<double>(index);
        entry.host = host;
        entry.source = source;
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace OmbryLibrary::ShellHistoryImporter
