/*
 * Writes a case's measurements as words on one line and reads them back. line() and parse() each
 * spell out the same keys, so a key has to change in both together; parse() refuses a line that
 * lacks one it expects. A value is written bare, without quoting, and a space ends it, so values
 * must hold none. Fractions go through charconv in both directions, and a grid travels as a word
 * such as "80x24".
 */
#include "bench/present/CaseResult.h"

#include <charconv>
#include <map>

namespace PresentBench {
namespace {

constexpr std::string_view resultPrefix = "result ";

// Takes the text only when all of it is a number: "12" gives 12, while "12ms" stops at the m and
// gives none. Empty text and a value too large for the type give none too.
template <typename Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string fixed(double value, int decimals) {
    char buffer[64];
    // to_chars writes no terminating zero, so the end it returns bounds the string: 3.14159 with 3
    // decimals gives "3.142". Its error is not looked at, so the result must fit the 64
    // characters.
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals)
            .ptr;
    return {buffer, end};
}

std::string gridName(Grid grid) {
    return std::to_string(grid.columns) + "x" + std::to_string(grid.rows);
}

// Splits at the first x, so "80x24x2" leaves "24x2" for the rows, which number() refuses. A side
// below 2 or above 65535 is refused as well.
std::optional<Grid> gridNamed(std::string_view name) {
    const auto cross = name.find('x');
    if (cross == std::string_view::npos) return std::nullopt;
    const auto columns = number<std::uint16_t>(name.substr(0, cross));
    const auto rows = number<std::uint16_t>(name.substr(cross + 1));
    if (!columns || !rows || *columns < 2 || *rows < 2) return std::nullopt;
    return Grid{*columns, *rows};
}

std::string CaseResult::line() const {
    std::string out(resultPrefix);
    const auto add = [&out](std::string_view key, const std::string& value) {
        out += key;
        out += '=';
        out += value;
        out += ' ';
    };
    add("host", host);
    add("grid", gridName(grid));
    add("frames", std::to_string(frames));
    add("missed", std::to_string(missed));
    add("swap_p50", fixed(swapP50, 3));
    add("swap_p90", fixed(swapP90, 3));
    add("visible_p50", fixed(visibleP50, 3));
    add("visible_p90", fixed(visibleP90, 3));
    add("cpu_per_frame", fixed(cpuPerFrame, 3));
    add("pss_mib", fixed(pssMiB, 1));
    add("redrawn_rows", fixed(redrawnRows, 1));
    add("pane_height", std::to_string(paneHeight));
    // The dash says that the back buffer was not inspected, which differs from "lost".
    add("back_buffer", backBufferKept ? (*backBufferKept ? "kept" : "lost") : "-");
    add("picture", picture);
    // Each word ended with a space; the last one goes.
    out.pop_back();
    return out;
}

std::optional<CaseResult> CaseResult::parse(std::string_view line) {
    if (!line.starts_with(resultPrefix)) return std::nullopt;
    line.remove_prefix(resultPrefix.size());
    std::map<std::string, std::string, std::less<>> values;
    while (!line.empty()) {
        const auto space = line.find(' ');
        const std::string_view word = line.substr(0, space);
        // The first '=' splits the word, so a value may hold others. A word without one is
        // skipped, and emplace keeps the first value of a repeated key.
        const auto equals = word.find('=');
        if (equals != std::string_view::npos)
            values.emplace(word.substr(0, equals), word.substr(equals + 1));
        // The last word has no space after it, so the line is emptied to end the loop.
        line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
    }
    const auto text = [&values](std::string_view key) -> std::optional<std::string> {
        const auto found = values.find(key);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
    const auto real = [&text](std::string_view key) -> std::optional<double> {
        const auto value = text(key);
        return value ? number<double>(*value) : std::nullopt;
    };
    const auto whole = [&text](std::string_view key) -> std::optional<int> {
        const auto value = text(key);
        return value ? number<int>(*value) : std::nullopt;
    };
    const auto host = text("host");
    const auto grid = text("grid");
    const auto gridValue = grid ? gridNamed(*grid) : std::nullopt;
    const auto frames = whole("frames"), missed = whole("missed");
    const auto swapP50 = real("swap_p50"), swapP90 = real("swap_p90");
    const auto visibleP50 = real("visible_p50"), visibleP90 = real("visible_p90");
    const auto cpu = real("cpu_per_frame"), pss = real("pss_mib");
    const auto redrawnRows = real("redrawn_rows");
    const auto paneHeight = whole("pane_height");
    const auto backBuffer = text("back_buffer");
    const auto picture = text("picture");
    if (!host || !gridValue || !frames || !missed || !swapP50 || !swapP90 || !visibleP50 ||
        !visibleP90 || !cpu || !pss || !redrawnRows || !paneHeight || !backBuffer || !picture)
        return std::nullopt;
    // The values follow the order of the struct's fields, so a field moved there must move here.
    CaseResult result{*host,        *gridValue,  *frames,      *missed, *swapP50,
                      *swapP90,     *visibleP50, *visibleP90,  *cpu,    *pss,
                      *redrawnRows, *paneHeight, std::nullopt, *picture};
    if (*backBuffer != "-") result.backBufferKept = *backBuffer == "kept";
    return result;
}

}  // namespace PresentBench
