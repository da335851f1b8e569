/*
 * Renders the capture command of one pane, reads such a command back and turns tmux's reply into
 * text. commandText alone writes the command; recognise picks the three ids and the last row out
 * of the bytes, renders a request from them and accepts only an identical result. text never looks
 * at the ids: it holds the reply against rows, passing each line through isPlainText and
 * decodeUtf8. make and recognise check the row range, and commandText counts on it.
 */
#include "pty/tmux/TmuxPaneSnapshotRequest.h"

#include <algorithm>
#include <string_view>

#include "pty/tmux/TmuxFields.h"
#include "pty/tmux/TmuxNumber.h"

namespace TermPTY {
namespace {

using Case = TmuxPaneSnapshotFailureCase;
using Bytes = TmuxPaneSnapshotRequest::Bytes;

constexpr std::string_view commandStart = "capture-pane -p -S 0 -E ";
// Splitting "capture-pane -p -S 0 -E 23 -t '$1:@2.%3'" at spaces gives eight fields, with 23 at
// index 5 and the quoted target at index 7. These numbers must follow any change to the command's
// wording.
constexpr std::size_t commandFields = 8;
constexpr std::size_t rowsField = 5;    // counting from 0
constexpr std::size_t targetField = 7;

void append(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

void appendNumber(std::vector<std::uint8_t>& out, std::uint32_t value) {
    append(out, std::to_string(value));
}

// The length of the UTF-8 sequence at position and its code point; nothing when it is not
// well formed (overlong forms, surrogates and values past U+10FFFF included).
std::optional<std::pair<std::size_t, std::uint32_t>> decodeUtf8(Bytes text, std::size_t position) {
    // position must be below text.size(); the loop in isPlainText ensures it.
    const std::uint8_t lead = text[position];
    std::size_t length;
    std::uint32_t value;
    std::uint32_t smallest;
    if (lead < 0x80) return std::pair<std::size_t, std::uint32_t>{1, lead};
    // C0 and C1 are no lead bytes here because they could only start overlong forms of values
    // below 0x80. smallest catches the overlong forms of longer sequences, such as E0 80 80.
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; value = lead & 0x1F; smallest = 0x80; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; value = lead & 0x0F; smallest = 0x800; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; value = lead & 0x07; smallest = 0x10000; }
    else return std::nullopt;
    if (text.size() - position < length) return std::nullopt;
    for (std::size_t index = 1; index < length; ++index) {
        const std::uint8_t next = text[position + index];
        if ((next & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return std::pair{length, value};
}

// A tab or a printable byte, valid UTF-8, and no C1 control.
bool isPlainText(Bytes text) {
    std::size_t position = 0;
    while (position < text.size()) {
        const std::uint8_t byte = text[position];
        if (byte != '\t' && (byte < 0x20 || byte == 0x7F)) return false;
        auto decoded = decodeUtf8(text, position);
        if (!decoded) return false;
        // C1 controls are well-formed UTF-8 (C2 80 to C2 9F), so decoding alone would let them
        // through.
        if (decoded->second >= 0x80 && decoded->second <= 0x9F) return false;
        position += decoded->first;
    }
    return true;
}

}  // namespace

const char* describe(TmuxPaneSnapshotFailureCase failureCase) {
    switch (failureCase) {
        case Case::invalidRowCount: return "tmux pane snapshot: invalid row count";
        case Case::sizeLimitExceeded: return "tmux pane snapshot: reply too large";
        case Case::malformedResponse: return "tmux pane snapshot: malformed reply";
    }
    return "tmux pane snapshot: failure";
}

TmuxPaneSnapshotRequest TmuxPaneSnapshotRequest::make(std::uint32_t sessionID,
                                                      std::uint32_t windowID,
                                                      std::uint32_t paneID, std::uint16_t rows) {
    if (rows < 1 || rows > maximumRows) throw Failure(Case::invalidRowCount);
    return {sessionID, windowID, paneID, rows};
}

std::vector<std::uint8_t> TmuxPaneSnapshotRequest::commandText() const {
    std::vector<std::uint8_t> out;
    out.reserve(maximumCommandBytes);
    append(out, commandStart);
    // -E takes the index of the last row, so 24 rows give 23. With rows 0 the unsigned subtraction
    // would wrap to 4294967295.
    appendNumber(out, rows - 1u);
    append(out, " -t '$");
    appendNumber(out, sessionID);
    append(out, ":@");
    appendNumber(out, windowID);
    append(out, ".%");
    appendNumber(out, paneID);
    append(out, "'\n");
    return out;
}

std::optional<TmuxPaneSnapshotRequest> TmuxPaneSnapshotRequest::recognise(Bytes command) {
    if (command.empty() || command.size() > maximumCommandBytes || command.back() != '\n') {
        return std::nullopt;
    }
    const Bytes line = command.first(command.size() - 1);
    if (std::any_of(line.begin(), line.end(), [](std::uint8_t byte) { return byte >= 0x80; })) {
        return std::nullopt;
    }
    const auto fields = TmuxFields::split(line, ' ', commandFields);
    if (fields.size() != commandFields) return std::nullopt;
    auto lastRow = TmuxNumber::parse<std::uint32_t>(fields[rowsField]);
    // The field holds rows - 1, so 255 is the highest value accepted, and adding 1 below still
    // fits 16 bits.
    if (!lastRow || *lastRow >= maximumRows) return std::nullopt;
    Bytes target = fields[targetField];
    // The size test comes first: a lone quote would pass as both front and back, and size - 2
    // would then wrap.
    if (target.size() < 2 || target.front() != '\'' || target.back() != '\'') return std::nullopt;
    target = target.subspan(1, target.size() - 2);
    const auto colon = std::find(target.begin(), target.end(), ':');
    // The search starts at the colon, so dot never lies before it and the lengths taken by part
    // cannot be negative.
    const auto dot = std::find(colon, target.end(), '.');
    if (colon == target.end() || dot == target.end()) return std::nullopt;
    const auto part = [&](auto from, auto to) {
        return target.subspan(static_cast<std::size_t>(from - target.begin()),
                              static_cast<std::size_t>(to - from));
    };
    auto session = TmuxNumber::parseObjectID(part(target.begin(), colon), '$');
    auto window = TmuxNumber::parseObjectID(part(colon + 1, dot), '@');
    auto pane = TmuxNumber::parseObjectID(part(dot + 1, target.end()), '%');
    if (!session || !window || !pane) return std::nullopt;
    const TmuxPaneSnapshotRequest request{*session, *window, *pane,
                                          static_cast<std::uint16_t>(*lastRow + 1)};
    const auto rendered = request.commandText();
    // The parsing above is loose: it ignores the fixed words and takes leading zeros. Comparing
    // with the rendered bytes settles it, so "-E 023" is refused although it parses as 23.
    if (!std::equal(rendered.begin(), rendered.end(), command.begin(), command.end())) {
        return std::nullopt;
    }
    return request;
}

std::string TmuxPaneSnapshotRequest::text(Bytes body) const {
    if (body.size() > maximumResponseBytes) throw Failure(Case::sizeLimitExceeded);
    if (body.empty() || body.back() != '\n') throw Failure(Case::malformedResponse);
    const Bytes lines = body.first(body.size() - 1);
    std::string result;
    result.reserve(lines.size());
    std::size_t start = 0;
    std::size_t count = 0;
    // Running one step past the end treats the end as a separator, which closes the last line.
    // With rows 3, "a\n\nb\n" gives the pieces "a", "" and "b"; empty lines count as rows.
    for (std::size_t index = 0; index <= lines.size(); ++index) {
        if (index < lines.size() && lines[index] != '\n') continue;
        // A surplus line ends the reading at once; too few lines can only be known after the loop.
        if (++count > rows) throw Failure(Case::malformedResponse);
        const Bytes piece = lines.subspan(start, index - start);
        if (!isPlainText(piece)) throw Failure(Case::malformedResponse);
        if (count > 1) result.push_back('\n');
        result.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        start = index + 1;
    }
    if (count != rows) throw Failure(Case::malformedResponse);
    return result;
}

}  // namespace TermPTY
