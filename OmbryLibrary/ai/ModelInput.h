// The one filter for terminal text bound for a model, a coding agent or an archive: each line
// loses its control and text-direction characters, private-key blocks are withheld, absurdly
// long lines omitted, the secrets the redactor finds masked, the output of a command that reads
// secrets replaced whole, and the result fitted to a budget of characters (grapheme clusters),
// by cutting the end or by keeping head and tail around a marker.
//
// Invariants: pure functions of their arguments, callable from any thread. The text never has
// more characters than max(limit, minimumLimit); maskedCount counts every secret of the input,
// also in lines the budget cut away; the redactor never sees a line over maxLineCharacters
// characters or maxLineUTF16Units UTF-16 units. The text is valid UTF-8 whatever the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

struct ModelInput {
    struct RedactedLine {
        std::string text;
        std::size_t maskedCount = 0;  // 1 for a withheld private key or withheld output
        bool omitted = false;         // replaced because it was too long
        friend bool operator==(const RedactedLine&, const RedactedLine&) = default;
    };

    static constexpr std::string_view maskToken = "\u2039masked\u203A";
    static constexpr std::string_view privateKeyWithheld = "[private key withheld]";
    static constexpr std::string_view longLineOmitted = "[long line omitted]";
    static constexpr std::string_view withheldOutputText =
        "[output withheld: the command reads secrets]";
    // A line over either limit is omitted.
    static constexpr std::size_t maxLineCharacters = 2000;
    static constexpr std::size_t maxLineUTF16Units = 4096;
    // The redactor's preview limit for one line, in UTF-16 units.
    static constexpr std::int64_t redactorLimit = 4096;
    // Every budget is raised to at least this many characters.
    static constexpr std::int64_t minimumLimit = 64;

    std::string text;
    std::size_t maskedCount = 0;
    bool truncated = false;

    ModelInput() = default;
    // The lines joined with line feeds and fitted to the budget: the first characters when the
    // end is cut, whole head and tail lines around the middle marker when the middle is cut.
    ModelInput(const std::vector<RedactedLine>& lines, std::int64_t limit, bool omitMiddle);
    // redactedLines of the text, end cut.
    ModelInput(std::string_view text, std::int64_t limit);

    // The one line that stands for the whole output of a command that reads secrets.
    static const std::vector<RedactedLine>& withheldOutputLine();
    // The text split at line feeds (a carriage return before one goes with it), each line
    // cleaned, keys withheld, long lines omitted and secrets masked.
    static std::vector<RedactedLine> redactedLines(std::string_view text);
    // One line without C0 controls but the tab, DEL, C1 controls, the bidirectional embeddings
    // and overrides (U+202A to U+202E) and isolates (U+2066 to U+2069).
    static std::string printableScalars(std::string_view line);
    // The entry for any command output that leaves the terminal: withheld whole when the command
    // reads secrets, else redactedLines; the middle is cut.
    static ModelInput filteredOutput(std::string_view output,
                                     std::optional<std::string_view> command, std::int64_t budget);
    // "[… N lines, middle omitted …]\n".
    static std::string middleMarker(std::size_t lineCount);
    // Whether the command risk rules find that the command reads secrets.
    static bool readsSecrets(std::string_view command);

    friend bool operator==(const ModelInput&, const ModelInput&) = default;
};

}  // namespace OmbryLibrary
