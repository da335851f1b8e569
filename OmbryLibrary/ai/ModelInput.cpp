/*
 * Turns raw terminal text into cleaned and masked lines, then fits these to a budget of
 * characters. Masking comes before cutting, so the redactor sees a line whole and not a secret cut
 * in half by the budget. Command output enters through filteredOutput, which swaps it for one
 * fixed line when the command reads secrets; other text enters through the two-argument
 * constructor. Both end in the constructor that takes lines, where the masks are summed and the
 * cut is made.
 */
#include "OmbryLibrary/ai/ModelInput.h"

#include <algorithm>

#include "OmbryLibrary/ai/ModelText.h"
#include "OmbryLibrary/safety/CommandRisk.h"
#include "privacy/redaction/Redactor.h"

namespace OmbryLibrary {

namespace {

// The end of a PEM private-key marker.
constexpr std::string_view keyMarkerEnd = "PRIVATE KEY-----";

// Tab, 0x09, lies between the first two ranges and is kept. Carriage return is dropped, so lines
// from redactedLines never end in one.
bool dropsScalar(char32_t scalar) {
    if (scalar <= 0x08) return true;
    if (scalar >= 0x0A && scalar <= 0x1F) return true;
    if (scalar >= 0x7F && scalar <= 0x9F) return true;
    if (scalar >= 0x202A && scalar <= 0x202E) return true;
    return scalar >= 0x2066 && scalar <= 0x2069;
}

// The tests run from cheap to costly. A line of 1900 bytes passes at once; one of 2100 ASCII
// letters passes the unit limit of 4096 but fails the character limit of 2000. Few characters with
// many combining marks can fail on units alone.
bool isTooLong(std::string_view line) {
    if (line.size() <= ModelInput::maxLineCharacters)
        return false;  // never more characters than bytes
    // The unit count first: it bounds the grapheme count below to a few thousand units.
    if (ModelText::utf16Length(line) > ModelInput::maxLineUTF16Units) return true;
    return ModelText::characterCount(line) > ModelInput::maxLineCharacters;
}

ModelInput::RedactedLine maskedLine(std::string_view line) {
    // redactedLines has sorted out lines over 4096 UTF-16 units by now, the same figure as the
    // redactor's limit.
    const std::string preview =
        TermPrivacy::Redactor::redactedPreview(line, ModelInput::redactorLimit);
    constexpr auto mark = TermPrivacy::Redactor::redactedMarker;
    ModelInput::RedactedLine result;
    result.text.reserve(preview.size());
    std::size_t from = 0;
    // Swaps each redactor mark for maskToken and counts it. The search resumes behind the mark, so
    // the inserted token is not searched.
    for (std::size_t at = preview.find(mark); at != std::string::npos;
         at = preview.find(mark, from)) {
        result.text.append(preview, from, at - from);
        result.text += ModelInput::maskToken;
        ++result.maskedCount;
        from = at + mark.size();
    }
    result.text.append(preview, from);
    return result;
}

using Lines = std::vector<ModelInput::RedactedLine>;

// The texts of lines [first, last) joined with line feeds.
std::string joinedTexts(const Lines& lines, std::size_t first, std::size_t last) {
    std::string out;
    for (std::size_t i = first; i < last; ++i) {
        if (i > first) out += '\n';
        out += lines[i].text;
    }
    return out;
}

// Whether the line feed after line i joins its carriage return into one character.
bool feedJoins(const Lines& lines, std::size_t i) {
    // A carriage return at the end of a line and the line feed that joins it to the next form one
    // grapheme, already counted with the line. This matters for lines passed straight to the
    // constructor.
    return lines[i].text.ends_with('\r');
}

// The first budget characters of the joined text, joining only the lines needed.
std::string firstCharactersJoined(const Lines& lines, const std::vector<std::size_t>& lengths,
                                  std::size_t budget) {
    std::size_t count = 0;
    std::size_t last = 0;
    // Stops as soon as the budget is covered; firstCharacters then makes the exact cut. With
    // budget 70 and lengths 40, 50 and 30 the count goes from 40 to 91, and the third line is not
    // joined.
    while (last < lines.size() && count < budget) {
        if (last > 0 && !feedJoins(lines, last - 1)) ++count;
        count += lengths[last++];
    }
    return std::string(ModelText::firstCharacters(joinedTexts(lines, 0, last), budget));
}

// The lines with a line feed after each, from the first line on while they fit the allowance;
// taken tells how many.
std::string headOf(const Lines& lines, const std::vector<std::size_t>& lengths,
                   std::size_t allowance, std::size_t& taken) {
    std::string head;
    std::size_t length = 0;
    // The 1 pays for the line feed. With allowance 20 and lengths 9, 9 and 5 the sum reaches 10,
    // then 20, and taken ends at 2. If the first line does not fit, the head is empty and taken is
    // 0.
    for (taken = 0; taken < lines.size() && length + lengths[taken] + 1 <= allowance; ++taken) {
        length += lengths[taken] + 1;
        head += lines[taken].text;
        head += '\n';
    }
    return head;
}

// The same from the last line backwards, never reaching the first `stop` lines.
std::string tailOf(const Lines& lines, const std::vector<std::size_t>& lengths,
                   std::size_t allowance, std::size_t stop) {
    std::size_t length = 0;
    std::size_t first = lines.size();
    // Ends at the first line that does not fit, even if a shorter one precedes it, so the tail has
    // no holes. The stop index keeps a line in the head from appearing again in the tail.
    while (first > stop && length + lengths[first - 1] + 1 <= allowance) {
        --first;
        length += lengths[first] + 1;
    }
    std::string tail;
    for (std::size_t i = first; i < lines.size(); ++i) {
        tail += lines[i].text;
        tail += '\n';
    }
    return tail;
}

}  // namespace

const std::vector<ModelInput::RedactedLine>& ModelInput::withheldOutputLine() {
    // Built once, on first use; C++ makes this initialization safe across threads.
    static const std::vector<RedactedLine> line{{std::string(withheldOutputText), 1, false}};
    return line;
}

std::string ModelInput::printableScalars(std::string_view line) {
    return ModelText::removingScalars(line, dropsScalar);
}

std::string ModelInput::middleMarker(std::size_t lineCount) {
    return "[\u2026 " + std::to_string(lineCount) + " lines, middle omitted \u2026]\n";
}

bool ModelInput::readsSecrets(std::string_view command) {
    return CommandRisk::assess(command).flags().contains(RiskFlag::sensitiveRead);
}

std::vector<ModelInput::RedactedLine> ModelInput::redactedLines(std::string_view text) {
    // A text with n line feeds gives n + 1 entries, so "a\n" gives two and empty text gives one
    // empty entry. Joining the entries with line feeds restores the line structure.
    std::vector<RedactedLine> result;
    bool insideKey = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t feed = text.find('\n', start);
        std::string_view raw = text.substr(
            start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
        // A carriage return before the line feed belongs to it.
        if (feed != std::string_view::npos && raw.ends_with('\r')) raw.remove_suffix(1);
        // Cleaning comes before the searches, so a marker or secret interrupted by control
        // characters is whole again when they run.
        const std::string line = printableScalars(raw);

        const bool hasMarkerEnd = line.find(keyMarkerEnd) != std::string::npos;
        // A BEGIN marker opens the block, and the lines after it are withheld until a marker with
        // END; a key that is never closed withholds the rest of the text. BEGIN and END on one
        // line withhold that line alone. This test precedes the length test, so an overlong line
        // within a key still counts as key.
        if (insideKey || (hasMarkerEnd && line.find("BEGIN") != std::string::npos)) {
            if (hasMarkerEnd) insideKey = line.find("END") == std::string::npos;
            // The lines of a block collapse into one entry: a key of 27 lines adds one line and a
            // count of 1.
            if (result.empty() || result.back().text != privateKeyWithheld)
                result.push_back({std::string(privateKeyWithheld), 1, false});
        } else if (isTooLong(line)) {
            result.push_back({std::string(longLineOmitted), 0, true});
        } else if (line.empty()) {
            result.push_back({});  // nothing for the secret rules to find
        } else {
            result.push_back(maskedLine(line));
        }
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
    return result;
}

ModelInput::ModelInput(const std::vector<RedactedLine>& lines, std::int64_t limit,
                       bool omitMiddle) {
    for (const auto& line : lines) maskedCount += line.maskedCount;
    const bool anyOmitted =
        std::any_of(lines.begin(), lines.end(), [](const RedactedLine& l) { return l.omitted; });

    // Raised before the cast, because a negative limit would turn into a huge unsigned budget.
    const auto budget = static_cast<std::size_t>(std::max(limit, minimumLimit));
    // A text never has more characters than bytes, so a short one needs no counting.
    std::size_t bytes = lines.empty() ? 0 : lines.size() - 1;
    for (const auto& line : lines) bytes += line.text.size();
    if (bytes <= budget) {
        text = joinedTexts(lines, 0, lines.size());
        // Replacing an overlong line counts as truncation even when the budget cuts nothing.
        truncated = anyOmitted;
        return;
    }
    // Counted line by line: a line feed is always a character boundary.
    std::vector<std::size_t> lengths;
    lengths.reserve(lines.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lengths.push_back(ModelText::characterCount(lines[i].text));
        total += lengths.back();
        // The lines "a\r" and "b" have 2 and 1 characters, and the total stays 3, because the line
        // feed between them merges with the carriage return.
        if (i > 0 && !feedJoins(lines, i - 1)) ++total;
    }
    if (total <= budget) {
        text = joinedTexts(lines, 0, lines.size());
        truncated = anyOmitted;
        return;
    }
    truncated = true;
    if (!omitMiddle) {
        text = firstCharactersJoined(lines, lengths, budget);
        return;
    }
    // The marker names the count of all lines, not of those left out. Its own length grows with
    // the digits, so it is measured.
    const std::string marker = middleMarker(lines.size());
    const std::size_t markerLength = ModelText::characterCount(marker);
    const std::size_t rest = budget > markerLength ? budget - markerLength : 0;
    // A third goes to the head and the rest to the tail. With 500 lines and budget 100 the marker
    // takes 32 characters, leaving 68: 22 for the head, 46 for the tail. What the head leaves
    // unused is not passed on, and if no line fits at either end the marker stands alone.
    const std::size_t headAllowance = rest / 3;
    const std::size_t tailAllowance = rest - headAllowance;
    std::size_t headLines = 0;
    text = headOf(lines, lengths, headAllowance, headLines);
    text += marker;
    text += tailOf(lines, lengths, tailAllowance, headLines);
}

ModelInput::ModelInput(std::string_view input, std::int64_t limit)
    : ModelInput(redactedLines(input), limit, false) {}

ModelInput ModelInput::filteredOutput(std::string_view output,
                                      std::optional<std::string_view> command,
                                      std::int64_t budget) {
    // Without a command there is nothing to assess, and the output gets the line filter alone. The
    // fixed line has 44 characters, below the minimum budget of 64, so it is never cut.
    if (command && readsSecrets(*command)) return ModelInput(withheldOutputLine(), budget, true);
    return ModelInput(redactedLines(output), budget, true);
}

}  // namespace OmbryLibrary
