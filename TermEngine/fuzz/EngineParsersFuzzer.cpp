// Coverage-guided fuzzing of the engine's parsers of what a program prints: URLs in a row's
// text, file paths with line and column under a cell, the shell's command-line hint (an OSC
// payload), and the scan for full-screen clears in output as it arrives. The file system is a
// pure function of the path, so runs repeat exactly.
// Input: one byte choosing the column (and where the clears' scan splits its read), then the
// row text as UTF-16 code units (two bytes each, so unpaired surrogates occur); the same bytes
// also serve as UTF-8, as OSC bodies and as output.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "TermEngine/links/LinkDetector.h"
#include "TermEngine/links/Utf16Text.h"
#include "TermEngine/paths/PathDetector.h"
#include "TermEngine/paths/PathText.h"
#include "TermEngine/roles/ControlCharacters.h"
#include "TermEngine/roles/ShellCommandHintPayload.h"
#include "TermEngine/scanner/ScreenClearScanner.h"

namespace {

using namespace TermEngine;

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A row as the engine reads it: a character outside the Basic Multilingual Plane takes two
// units on one column, and every other unit a column of its own (or two, by the input).
RowTextColumns rowOf(std::u16string text, std::uint8_t wideEvery) {
    RowTextColumns row;
    std::int64_t column = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 &&
                         text[i - 1] <= 0xDBFF;
        if (low) {
            row.columns.push_back(row.columns.back());
            continue;
        }
        row.columns.push_back(column);
        column += wideEvery != 0 && i % wideEvery == 0 ? 2 : 1;
    }
    row.text = std::move(text);
    return row;
}

// Exists when the path's hash says so; a directory by another bit of it.
std::optional<bool> hashedFileExists(const std::string& path) {
    const std::size_t hash = std::hash<std::string>{}(path);
    if (hash % 3 != 0) return std::nullopt;
    return (hash >> 8) % 2 == 0;
}

void links(const RowTextColumns& row, std::int64_t column) {
    const auto link = LinkDetector::linkAt(row, column, 0);
    if (link && (link->url.empty() || link->startCol > link->endCol)) fail("malformed link");
    if (LinkDetector::trimmedLength(row.text) > static_cast<std::int64_t>(row.text.size())) {
        fail("trimmed past the text");
    }
}

void paths(std::u16string_view text, std::int64_t offset, std::string_view utf8) {
    const auto hit = PathDetector::detect(text, offset, std::string("/work/project"), "/home/user",
                                          hashedFileExists);
    if (hit && (hit->range.location < 0 || hit->range.length <= 0 ||
                hit->range.location + hit->range.length > static_cast<std::int64_t>(text.size()))) {
        fail("path range outside the text");
    }
    (void)PathText::standardized(utf8);
    (void)PathText::appendingComponent("/work/project", utf8);
}

void roles(std::string_view bytes) {
    (void)containsControlCharacters(bytes);
    (void)ShellCommandHintPayload::isHint(bytes);
    (void)ShellCommandHintPayload::commandLine(bytes);
    // The same bytes behind the hint's prefix reach the Base64 and UTF-8 checks.
    const std::string body = std::string(ShellCommandHintPayload::kPrefix) + std::string(bytes);
    const auto line = ShellCommandHintPayload::commandLine(body);
    if (line && (line->empty() || containsControlCharacters(*line))) fail("unsafe command line");
}

// The clears found in the bytes whole and in two reads split at `split` are the same, ascending
// and within the bytes.
void clears(std::string_view bytes, std::size_t split) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    ScreenClearScanner whole;
    const std::vector<std::size_t> once = whole.scan(data, bytes.size());
    ScreenClearScanner parts;
    std::vector<std::size_t> twice = parts.scan(data, split);
    for (const std::size_t offset : parts.scan(data + split, bytes.size() - split))
        twice.push_back(split + offset);
    if (twice != once) fail("a split read changed the clears found");
    for (std::size_t i = 0; i < once.size(); ++i) {
        if (once[i] == 0 || once[i] > bytes.size() || (i > 0 && once[i] <= once[i - 1]))
            fail("a clear's offset outside the bytes or out of order");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    std::u16string units;
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string utf8 = utf8FromUtf16(units);
    const RowTextColumns row = rowOf(units, selector >> 5);
    const std::int64_t lastColumn = row.columns.empty() ? 0 : row.columns.back();
    links(row, lastColumn == 0 ? 0 : selector % (lastColumn + 2));
    paths(units, units.empty() ? 0 : selector % (units.size() + 1), utf8);
    roles(bytes);
    roles(utf8);
    clears(bytes, bytes.empty() ? 0 : selector % (bytes.size() + 1));
    return 0;
}
