// ConfigurationFile: the comment-keeping edit of one setting, a line scan verified by reading
// the result again.
#include <optional>
#include <vector>

#include "OmbryLibrary/config/ConfigurationError.h"
#include "OmbryLibrary/config/ConfigurationFile.h"

namespace OmbryLibrary {

namespace {

constexpr std::string_view whiteSpace = " \t\r\n\v\f";

std::string_view trimmed(std::string_view text, std::string_view characters = whiteSpace) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    // Here at least one character is kept, so find_last_not_of finds a position and the length is
    // at least 1.
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

// How many times the delimiter occurs, counted without overlaps.
std::size_t occurrences(std::string_view line, std::string_view delimiter) {
    std::size_t count = 0;
    // The search resumes after the whole delimiter, so six quotes in a row count as two
    // delimiters, an opening and a closing one.
    for (auto at = line.find(delimiter); at != std::string_view::npos; at = line.find(delimiter, at + delimiter.size()))
        ++count;
    return count;
}

// Where a comment starts on the line at or after from, skipping '#' inside one-line strings.
std::size_t commentStart(std::string_view line, std::size_t from) {
    char quote = 0;
    for (std::size_t index = from; index < line.size(); ++index) {
        const char byte = line[index];
        if (quote == 0) {
            if (byte == '#') return index;
            if (byte == '"' || byte == '\'') quote = byte;
        } else if (quote == '"' && byte == '\\') {
            // The character after a backslash is skipped, so \" does not end a double-quoted
            // string. In single quotes a backslash is ordinary and this branch is not taken.
            ++index;
        } else if (byte == quote) {
            quote = 0;
        }
    }
    return std::string_view::npos;
}

// Byte offsets, with end one past the last byte. In Scan they count from the start of the whole
// text, not of the line.
struct Range {
    std::size_t start;
    std::size_t end;
};

struct Scan {
    std::string table;  // the table the last line belongs to
    std::optional<std::size_t> insertionPoint;  // the header that follows the key's table
    std::vector<Range> matches;  // value regions of the key
};

// Walks the text line by line, tracking the current table and any open multi-line string, and
// notes where the key's value stands. The result is moved out at the end, so a scanner serves one
// scan.
class LineScanner {
public:
    explicit LineScanner(ConfigurationKey key) : key_(key) {}

    Scan scan(std::string_view text) {
        std::size_t start = 0;
        while (true) {
            const auto end = text.find('\n', start);
            const auto line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            examine(line, start);
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        return std::move(result_);
    }

private:
    void examine(std::string_view line, std::size_t lineStart) {
        const auto trimmedLine = trimmed(line);
        // Comment lines are dropped before delimiters are counted, so a ''' inside a comment does
        // not appear to open a string.
        if (trimmedLine.starts_with('#')) return;
        // Inside a multi-line string a line such as [font] or size = 3 is content, not a header or
        // an assignment.
        if (openDelimiter_.empty()) {
            if (trimmedLine.starts_with('['))
                enterTable(trimmedLine, lineStart);
            else if (const auto equals = line.find('='); equals != std::string_view::npos)
                matchAssignment(line, equals, lineStart);
        }
        for (std::string_view delimiter : {std::string_view("\"\"\""), std::string_view("'''")}) {
            // An even count means that each string opened on this line also closed on it, so the
            // state carried to the next line stays the same. An odd count opens a string, or
            // closes the one open with the same delimiter.
            if (occurrences(line, delimiter) % 2 == 0) continue;
            if (openDelimiter_.empty())
                openDelimiter_ = delimiter;
            else if (openDelimiter_ == delimiter)
                openDelimiter_ = {};
        }
    }

    void enterTable(std::string_view header, std::size_t lineStart) {
        // The table still holds the previous header's name here, so this line is where the key's
        // table ends. Only the first such end is kept. With [font] followed by [colors], a new
        // font key goes just before [colors].
        if (result_.table == key_.table() && !result_.insertionPoint) result_.insertionPoint = lineStart;
        const auto name = trimmed(header.substr(0, header.find('#')));
        // The header [ font ] # note gives font. An array of tables gets a name that no key's
        // table has, so its entries are not taken for settings.
        result_.table = name.starts_with("[[") ? "<array>" : std::string(trimmed(name, "[] \t\"'"));
    }

    void matchAssignment(std::string_view line, std::size_t equals, std::size_t lineStart) {
        const auto keyText = trimmed(line.substr(0, equals));
        // Both spellings lead to the same path: font.size at the top level, and size under [font].
        const std::string fullKey = result_.table.empty() ? std::string(keyText) : result_.table + "." + std::string(keyText);
        if (fullKey != key_.rawValue()) return;
        const auto comment = commentStart(line, equals + 1);
        std::size_t start = equals + 1;
        // The region covers the value alone. In size = 14  # large only 14 is replaced, so the
        // spacing and the comment stay.
        std::size_t end = comment == std::string_view::npos ? line.size() : comment;
        while (start < end && (line[start] == ' ' || line[start] == '\t')) ++start;
        while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) --end;
        if (end > start) result_.matches.push_back({lineStart + start, lineStart + end});
    }

    ConfigurationKey key_;
    // Empty outside a multi-line string, else the delimiter that must close it.
    std::string_view openDelimiter_;
    Scan result_;
};

}  // namespace

std::string ConfigurationFile::edited(std::string_view text, ConfigurationKey key, const ConfigurationValue& value) {
    // The old values are the baseline for the checks at the end, and a text that does not parse is
    // refused before any edit.
    const auto before = ConfigurationValues::parse(text);
    // The value must survive being written and read back under this key's rules. An out-of-range
    // font size throws inside parseValue; a value that reads back differently is refused here.
    if (key.parseValue(value.tomlText()) != value) throw ConfigurationError::invalid(std::string(key.rawValue()));
    if (before.value(key) == value) return std::string(text);

    const auto scan = LineScanner(key).scan(text);
    // With two candidate lines the scan cannot tell which one is in effect, so neither is touched.
    if (scan.matches.size() > 1) throw ConfigurationError::ambiguousEdit();
    std::string result(text);
    if (scan.matches.size() == 1) {
        const auto& range = scan.matches.front();
        result.replace(range.start, range.end - range.start, value.tomlText());
    } else {
        const std::string line = std::string(key.name()) + " = " + value.tomlText() + "\n";
        const auto appended = [&](const std::string& addition) {
            // Without this newline the addition would run on from an unfinished last line.
            if (!result.empty() && result.back() != '\n') result += '\n';
            result += addition;
        };
        // When the text ends inside the key's table the line goes at the end. When that table was
        // never left, it does not exist yet and is added with its header. Otherwise the line goes
        // before the header that follows the table.
        if (scan.table == key.table())
            appended(line);
        else if (!scan.insertionPoint)
            appended("[" + std::string(key.table()) + "]\n" + line);
        else
            result.insert(*scan.insertionPoint, line);
    }

    // The new text must read, with the same bindings and every other setting as before.
    ConfigurationValues after;
    try {
        after = ConfigurationValues::parse(result);
    } catch (const std::exception&) {
        // The old text did parse, so a failure here comes from the edit and is reported as such,
        // not as an error in the user's file.
        throw ConfigurationError::ambiguousEdit();
    }
    if (after.keyBindings != before.keyBindings) throw ConfigurationError::ambiguousEdit();
    auto expected = before;
    expected.values.insert_or_assign(key, value);
    // Comparing every key catches an edit that hit the wrong line: the changed key must have the
    // new value and the others their old ones.
    for (auto each : ConfigurationKey::allCases())
        if (after.value(each) != expected.value(each)) throw ConfigurationError::ambiguousEdit();
    return result;
}

}  // namespace OmbryLibrary
