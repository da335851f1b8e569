// Parsing of rendered manual pages: lines with tabs expanded, the NAME summary, option entries
// with their continuation lines, duplicate removal and the shortened descriptions.
#include "OmbryLibrary/ai/ManPage.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <set>

#include "OmbryLibrary/ai/ManText.h"
#include "OmbryLibrary/process/LossyText.h"
#include "OmbryLibrary/safety/LineCharacters.h"

namespace OmbryLibrary {
namespace {

// Turns rendered manual text into a summary, option entries and a map from option name to short
// description. parse makes the text valid, splits it into lines and expands tabs, then nameSummary
// and entries each read those same lines. Both judge structure by leading spaces, so tabs must be
// gone before they run. The flag pattern is compiled once, on first use, and shared by later
// calls; if compiling fails, flags finds nothing and a parsed page has no entries.
const icu::RegexPattern* compiledFlagPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError error;
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                           ManPage::flagPattern.data(),
                                           static_cast<std::int32_t>(ManPage::flagPattern.size()))),
                                       0, error, status));
        if (U_FAILURE(status)) compiled.reset();
        return compiled;
    }();
    return pattern.get();
}

// A dash in the first two columns does not start an entry. A bullet such as "  - item" passes
// here, but entries drops it later because its header yields no flag.
bool startsEntry(std::string_view line) {
    const auto text = ManText::trimmed(line);
    return !text.empty() && text.front() == '-' && ManPage::indentation(line) >= 2;
}

}  // namespace

ManPage::ManPage(std::optional<std::string> summary, std::map<std::string, std::string> options)
    : summary_(std::move(summary)), options_(std::move(options)) {}

ManPage ManPage::parse(std::string_view text) {
    const std::string valid = lossyUTF8(text);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The piece after the last newline is kept even when empty, so empty text still gives one
    // empty line.
    for (;;) {
        const auto end = valid.find('\n', start);
        const auto line = std::string_view(valid).substr(
            start, end == std::string::npos ? std::string::npos : end - start);
        lines.push_back(line.find('\t') == std::string_view::npos ? std::string(line)
                                                                  : expandingTabs(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }

    ManPage page;
    page.summary_ = nameSummary(lines);
    page.entries_ = entries(lines);
    // try_emplace keeps the first summary for a flag. If "-a" comes first and "-a, -b" later, "-a"
    // keeps its earlier text and "-b" takes the later one.
    for (const auto& entry : page.entries_)
        for (const auto& flag : entry.flags) page.options_.try_emplace(flag, entry.summary);
    return page;
}

std::string ManPage::expandingTabs(std::string_view line) {
    const LineCharacters characters(line);
    std::string expanded;
    expanded.reserve(characters.text().size() + tabWidth);
    std::size_t length = 0;
    for (std::size_t index = 0; index < characters.size(); ++index) {
        if (characters.is(index, '\t')) {
            // For "ab", a tab and "c", length is 2, so 6 spaces follow and "c" lands at column 8.
            // A tab already at a multiple of 8 adds a full 8 spaces.
            const std::size_t spaces = tabWidth - length % tabWidth;
            expanded.append(spaces, ' ');
            length += spaces;
        } else {
            expanded.append(characters.slice(index, index + 1));
            ++length;
        }
    }
    return expanded;
}

std::size_t ManPage::indentation(std::string_view line) {
    const auto first = line.find_first_not_of(' ');
    return first == std::string_view::npos ? line.size() : first;
}

std::optional<std::string> ManPage::nameSummary(const std::vector<std::string>& lines) {
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return ManText::trimmed(line) == "NAME";
    });
    if (heading == lines.end()) return std::nullopt;
    std::string summary;
    bool collected = false;
    for (auto line = std::next(heading); line != lines.end(); ++line) {
        const auto text = ManText::trimmed(*line);
        if (text.empty()) {
            if (collected) break;
            continue;
        }
        // An unindented line is taken as the next section's heading and ends the summary, even if
        // nothing was collected yet.
        if (indentation(*line) == 0) break;
        if (collected) summary += ' ';
        summary += text;
        collected = true;
    }
    if (summary.empty()) return std::nullopt;
    return summary;
}

std::vector<ManPage::Entry> ManPage::entries(const std::vector<std::string>& lines) {
    std::vector<Entry> found;
    std::set<std::string, std::less<>> seen;
    std::size_t index = 0;
    while (index < lines.size()) {
        if (!startsEntry(lines[index])) {
            ++index;
            continue;
        }
        const auto first = ManText::trimmed(lines[index]);
        const auto depth = indentation(lines[index]);
        // In "  -a, --all  show hidden" the gap splits the header "-a, --all" from the description
        // "show hidden". Without a gap the whole line is the header and the description must come
        // from the lines below.
        const auto gap = ManText::firstGap(first);
        Entry entry;
        entry.header = std::string(gap ? first.substr(0, gap->first) : first);
        std::string description(gap ? first.substr(gap->second) : std::string_view());

        std::size_t next = index + 1;
        for (; next < lines.size(); ++next) {
            const auto text = ManText::trimmed(lines[next]);
            // Blank lines between the header and its description are skipped. Once there is text,
            // a blank line ends the entry, so later paragraphs are left out.
            if (text.empty()) {
                if (!description.empty()) break;
                continue;
            }
            // Only deeper lines continue the entry. An option line nested deeper is absorbed into
            // this description and gets no entry of its own.
            if (indentation(lines[next]) <= depth) break;
            if (!description.empty()) description += ' ';
            description += text;
        }
        // Scanning resumes at the line that stopped the loop, since it may itself start an entry.
        // next is at least index + 1, so the outer loop always advances.
        index = next;

        entry.details = ManText::collapsingWhiteSpace(description);
        entry.flags = flags(entry.header);
        if (entry.flags.empty() || entry.details.empty()) continue;
        // An entry is dropped only when all its flags were seen before; one new name keeps it. The
        // check for empty flags above must come first, because all_of is true for an empty list.
        const bool duplicate =
            std::all_of(entry.flags.begin(), entry.flags.end(),
                        [&](const std::string& flag) { return seen.count(flag) > 0; });
        if (duplicate) continue;
        seen.insert(entry.flags.begin(), entry.flags.end());
        entry.summary = shorten(entry.details);
        found.push_back(std::move(entry));
    }
    return found;
}

std::vector<std::string> ManPage::flags(std::string_view header) {
    std::vector<std::string> names;
    const auto* pattern = compiledFlagPattern();
    if (pattern == nullptr || header.empty()) return names;
    const auto text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(header.data(), static_cast<std::int32_t>(header.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status)) return names;
    // Each find continues after the previous match, so "-a, --all" gives "-a" then "--all". The
    // pattern's lookbehind keeps the hyphen in "well-known" from starting a flag.
    while (matcher->find(status) && U_SUCCESS(status)) {
        std::string name;
        matcher->group(1, status).toUTF8String(name);
        if (U_FAILURE(status)) break;
        names.push_back(std::move(name));
    }
    return names;
}

std::string ManPage::shorten(std::string_view details) {
    const LineCharacters characters(ManText::collapsingWhiteSpace(details));
    const std::size_t count = characters.size();
    std::string shortened(characters.text());
    int sentenceEnds = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t copied = index + 1;
        // A period ends a sentence only before a space or at the end of the text, so "3.5" does
        // not count. The length test is skipped on such a period: 221 characters whose only period
        // is the last one stay whole, while 221 without any are cut to 217 plus the ellipsis.
        if (characters.is(index, '.') && (copied == count || characters.is(copied, ' '))) {
            if (++sentenceEnds == 2) {
                shortened = std::string(characters.slice(0, copied));
                break;
            }
        } else if (copied >= shortenThreshold) {
            shortened = std::string(characters.slice(0, shortenLength)) + "\u2026";
            break;
        }
    }
    return std::string(ManText::trimmed(shortened));
}

}  // namespace OmbryLibrary
