// The four rules of Fix Last Command, the nearest-name search and the edit distance.
#include "OmbryLibrary/ai/FixLastCommand.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "OmbryLibrary/ai/CommandWords.h"
#include "OmbryLibrary/ai/FixCommandModel.h"
#include "OmbryLibrary/ai/ModelText.h"
#include "TermShell/quote/ShellQuote.h"
#include "ai-core/base/UnicodeText.h"
#include "common/TextPieces.h"

namespace OmbryLibrary::FixLastCommand {
namespace {

// The closing space belongs to each prefix: it requires the option to end there, so a longer
// option starting the same way is not taken for it.
constexpr std::string_view upstreamPrefixes[] = {"git push --set-upstream ", "git push -u "};
constexpr std::string_view missingFolderTexts[] = {"no such file or directory",
                                                   "No such file or directory"};
constexpr std::string_view permissionTexts[] = {"Permission denied", "Operation not permitted",
                                                "must be run as root"};
// First words for which the permission rule proposes nothing.
constexpr std::string_view neverSudo[] = {"sudo", "cd", "git", "npm", "brew", "pip", "pip3"};
constexpr std::string_view commandNotFoundText = "command not found";
constexpr std::string_view openQuote = "\u201C";
constexpr std::string_view closeQuote = "\u201D";
// "git push --set-upstream <remote> <branch>": the only upstream line taken from the output.
constexpr std::size_t upstreamWordCount = 5;

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

template <std::size_t N>
bool containsAny(std::string_view text, const std::string_view (&parts)[N]) {
    return std::any_of(std::begin(parts), std::end(parts),
                       [&](std::string_view part) { return contains(text, part); });
}

// Line breaks are whitespace as well, so they are taken out explicitly; trimming must not hide
// that a command has several lines.
bool isHorizontalSpace(char32_t scalar) {
    return VarekAICore::isWhitespaceScalar(scalar) && !ModelText::isLineBreak(scalar);
}

// Without the spaces, tabs and other horizontal spaces at both ends (line breaks stay).
std::string_view trimHorizontalSpace(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        // decodeScalar moves next past the scalar it reads, so begin advances by whole scalars and
        // never stops inside one.
        std::size_t next = begin;
        if (!isHorizontalSpace(ModelText::decodeScalar(text, next))) break;
        begin = next;
    }
    while (end > begin) {
        // Step back to the start of the last scalar.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        // Bytes of the form 10xxxxxx continue a scalar and were skipped above. If decoding from
        // start does not end exactly at end, the bytes are no single scalar and trimming stops.
        std::size_t next = start;
        if (!isHorizontalSpace(ModelText::decodeScalar(text, next)) || next != end) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// Bytes that may stand unquoted in a proposal. Every byte of a non-ASCII character fails, so such
// names go through quoting.
bool isPlainByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '/' || c == '+' || c == '-';
}

// A leading dash is refused because git would read the word as an option instead of a remote or
// branch.
bool isPlainWord(std::string_view word) {
    return !word.empty() && word.front() != '-' &&
           std::all_of(word.begin(), word.end(), isPlainByte);
}

// git's suggestion when it is exactly "git push --set-upstream|-u <remote> <branch>".
bool isPlainUpstreamPush(std::string_view line) {
    // Counting exactly five words refuses extra arguments, and the plain-byte test refuses shell
    // operators, quotes and expansions attached to a word.
    const auto words = OmbryCommon::nonEmptyPieces(line, ' ');
    return words.size() == upstreamWordCount && words[0] == "git" && words[1] == "push" &&
           (words[2] == "--set-upstream" || words[2] == "-u") && isPlainWord(words[3]) &&
           isPlainWord(words[4]);
}

std::string betweenQuotes(std::string_view name) {
    return std::string(openQuote) + std::string(name) + std::string(closeQuote);
}

// A text's length in characters, with the byte offsets needed to pick out one character when
// characters and bytes differ.
struct Measured {
    std::size_t characters;
    std::vector<std::size_t> boundaries;  // empty for ASCII
};

Measured measure(std::string_view text) {
    if (ModelText::isASCII(text)) return {text.size(), {}};
    auto boundaries = VarekAICore::graphemeBoundaries(text);
    // Offsets enclose the characters, so three characters have four boundaries. Braced
    // initializers are evaluated left to right, so the size is read before the vector is moved
    // away.
    return {boundaries.empty() ? 0 : boundaries.size() - 1, std::move(boundaries)};
}

// The index must be below measured.characters; the non-ASCII branch also reads the boundary after
// it.
std::string_view character(std::string_view text, const Measured& measured, std::size_t index) {
    if (measured.boundaries.empty()) return text.substr(index, 1);
    return text.substr(measured.boundaries[index],
                       measured.boundaries[index + 1] - measured.boundaries[index]);
}

// Edit distance by rows, where an insertion, a deletion, a replacement or a swap of two neighbours
// costs 1. A result above limit means only "too far" and need not be exact.
std::size_t distance(std::string_view first, const Measured& a, std::string_view second,
                     const Measured& b, std::size_t limit) {
    const std::size_t n = a.characters;
    const std::size_t m = b.characters;
    if (n == 0) return m;
    std::vector<std::size_t> beforePrevious(m + 1), previous(m + 1), current(m + 1);
    // Row zero: reaching the first j characters from nothing takes j insertions.
    for (std::size_t j = 0; j <= m; ++j) previous[j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        current[0] = i;
        std::size_t rowMinimum = current[0];
        const std::string_view ai = character(first, a, i - 1);
        for (std::size_t j = 1; j <= m; ++j) {
            const std::string_view bj = character(second, b, j - 1);
            const std::size_t cost = ai == bj ? 0 : 1;
            std::size_t best =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            // A swap of neighbours builds on the row two back. For "gti" and "git" at i = 3, j =
            // 3, the last two characters are crossed, so the cost is beforePrevious[1] + 1 = 0 + 1
            // = 1, where replacing both would cost 2.
            if (i > 1 && j > 1 && ai == character(second, b, j - 2) &&
                character(first, a, i - 2) == bj)
                best = std::min(best, beforePrevious[j - 2] + 1);
            current[j] = best;
            rowMinimum = std::min(rowMinimum, best);
        }
        // No later row can come back under the limit. A swap reaches two rows back, but the row
        // between holds at most that entry plus one, so it gains nothing here.
        if (rowMinimum > limit) return limit + 1;
        // Rotates the three buffers: the finished row becomes previous, and the oldest is reused
        // as current, where every cell is overwritten. After the loop the last row is therefore in
        // previous.
        std::swap(beforePrevious, previous);
        std::swap(previous, current);
    }
    return previous[m];
}

// Whether the candidate ranks before the best so far: distance, length, canonical order.
bool ranksBefore(std::size_t distance, std::size_t length, const std::string& candidate,
                 std::size_t bestDistance, std::size_t bestLength, const std::string& best) {
    if (distance != bestDistance) return distance < bestDistance;
    if (length != bestLength) return length < bestLength;
    // Composed forms make the order independent of how accents are encoded. Two spellings with the
    // same composed form tie, and the one met first stays.
    return VarekAICore::canonicalComposition(candidate) < VarekAICore::canonicalComposition(best);
}

// The nearest candidate; with usableOnly, candidates holding a control character never count.
std::optional<std::string> nearest(std::string_view name, const NameSet& candidates,
                                   bool usableOnly) {
    const Measured measuredName = measure(name);
    const std::size_t length = measuredName.characters;
    if (length < minimumNameCharacters || length > maximumNameCharacters) return std::nullopt;
    // Short names tolerate a single edit, since with more of them unrelated names would soon count
    // as near.
    const std::size_t allowed = length < shortNameCharacters ? 1 : longestEdit;
    const std::string* best = nullptr;
    std::size_t bestDistance = 0;
    std::size_t bestLength = 0;
    for (const std::string& candidate : candidates) {
        // A character never takes less than a byte: too short in bytes is too short.
        if (candidate.size() + allowed < length) continue;
        // For ASCII, bytes are characters, so the length alone rules it out. Other texts may have
        // many bytes for few characters and must be measured first.
        if (candidate.size() > length + allowed && ModelText::isASCII(candidate)) continue;
        const Measured measured = measure(candidate);
        // The larger is reduced by the smaller because these are unsigned and would wrap around
        // below zero.
        const std::size_t difference = measured.characters > length ? measured.characters - length
                                                                    : length - measured.characters;
        // Each edit changes the length by at most one, so a larger difference cannot be within
        // reach. The name itself is skipped: it is no correction.
        if (difference > allowed || candidate == name) continue;
        if (usableOnly && ModelText::containsControlScalar(candidate)) continue;
        const std::size_t d = distance(name, measuredName, candidate, measured, allowed);
        if (d > allowed) continue;
        if (!best ||
            ranksBefore(d, measured.characters, candidate, bestDistance, bestLength, *best)) {
            // Points into the set, which must not change during the search; the winner is copied
            // on return.
            best = &candidate;
            bestDistance = d;
            bestLength = measured.characters;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

std::optional<Proposal> accepted(std::string command, std::string reason,
                                 std::string_view failedCommand) {
    auto checked = FixCommandModel::acceptedCommand(command, failedCommand);
    // acceptedCommand would trim, but these commands are built to be used as they are: one that
    // trimming would alter is refused.
    if (!checked || *checked != command) return std::nullopt;
    return Proposal{std::move(command), std::move(reason)};
}

// Sets applied once a suggestion line is found, even a refused one, so the caller can tell "no
// such line" from "found but not acceptable".
std::optional<Proposal> upstreamFix(std::string_view output, std::string_view failedCommand,
                                    bool& applied) {
    for (const std::string_view rawLine : OmbryCommon::nonEmptyPieces(output, '\n')) {
        // git indents its suggestion, and the prefix test needs the line to begin with "git".
        const std::string_view line = trimHorizontalSpace(rawLine);
        if (!std::any_of(std::begin(upstreamPrefixes), std::end(upstreamPrefixes),
                         [&](std::string_view prefix) { return line.starts_with(prefix); }))
            continue;
        applied = true;
        // Written by whatever ran: anything but git's plain suggestion is no fix.
        if (!isPlainUpstreamPush(line)) return std::nullopt;
        // The first suggestion decides; later lines are not read.
        return accepted(std::string(line), std::string(upstreamReason), failedCommand);
    }
    return std::nullopt;
}

// The first simple command whose name is no known command but is near one, renamed in place.
// Each distinct name is looked up once, and only the first few near ones are renamed.
std::optional<Proposal> commandFix(const CommandWords& line, const NameSet& knownCommands,
                                   std::string_view failedCommand) {
    const auto& commands = line.commands();
    // Keys are views of the words in line, which must outlive the map. An empty value records that
    // a name was searched without success, sparing a second search.
    std::unordered_map<std::string_view, std::optional<std::string>> nearestOf;
    std::size_t attempts = 0;
    for (std::size_t index = 0; index < commands.size() && attempts < renameAttempts; ++index) {
        const auto& typed = commands[index].words[0].text;
        // A name with a slash is a path and is not looked up among command names.
        if (knownCommands.contains(typed) || contains(typed, "/")) continue;
        auto [found, isNew] = nearestOf.try_emplace(typed);
        if (isNew) found->second = nearest(typed, knownCommands, true);
        const auto& name = found->second;
        if (!name) continue;
        const auto word = shellWord(*name);
        if (!word) continue;
        // Counts only names that have a usable near match, so known or hopeless names do not use
        // up the attempts.
        ++attempts;
        auto fixed = line.withName(index, *word);
        if (!fixed) continue;
        // The first line that can be rewritten settles the matter: if accepted() refuses it, later
        // commands are not tried.
        return accepted(std::move(*fixed),
                        betweenQuotes(typed) + " is not a command; did you mean " +
                            betweenQuotes(*name) + "?",
                        failedCommand);
    }
    return std::nullopt;
}

// Corrects the last part of the path only. "src/mian" splits into parent "src" and name "mian";
// "/ect" into "/" and "ect"; a path without a slash has an empty parent.
std::optional<Proposal> folderFix(std::string_view path, const DirectoryLister& listDirectory,
                                  std::string_view failedCommand) {
    const std::size_t slash = path.rfind('/');
    // "/name" keeps the root as its parent.
    const std::string_view parent =
        slash == std::string_view::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // No listing for a name that is never corrected, nor under a parent too long to propose.
    const std::size_t nameCharacters = ModelText::characterCount(name);
    if (nameCharacters < minimumNameCharacters || nameCharacters > maximumNameCharacters ||
        ModelText::characterCount(parent) > ErrorExplanation::maxCommandCharacters)
        return std::nullopt;
    NameSet listed;
    // Without a lister the set stays empty, nearest() finds nothing and no fix is proposed.
    if (listDirectory) {
        for (auto& folder : listDirectory(parent.empty() ? "." : std::string(parent)))
            listed.insert(std::move(folder));
    }
    const auto found = nearest(name, listed, true);
    if (!found) return std::nullopt;
    const auto word = shellWord(*found);
    if (!word) return std::nullopt;
    std::string command = "cd ";
    if (!parent.empty()) {
        const auto parentWord = shellWord(parent);
        if (!parentWord) return std::nullopt;
        // Parent and folder are quoted separately and joined by one slash, which the shell reads
        // as a single word. The root already ends in a slash: with "etc" found for "/ect", the
        // result is "cd /etc".
        command += *parentWord + (parent.ends_with('/') ? "" : "/");
    }
    command += *word;
    return accepted(std::move(command),
                    "No folder named " + betweenQuotes(name) + "; the closest is " +
                        betweenQuotes(*found) + ".",
                    failedCommand);
}

}  // namespace

// Tries the rules in a fixed order: upstream suggestion, misspelled command, misspelled folder,
// missing permission. The first that claims the failure decides, even when its answer is no fix.
std::optional<Proposal> proposal(std::string_view command, std::int32_t exitCode,
                                 std::string_view output, const NameSet& knownCommands,
                                 const DirectoryLister& listDirectory) {
    const std::string_view trimmed = trimHorizontalSpace(command);
    if (exitCode == 0 || trimmed.empty() || contains(trimmed, "\n")) return std::nullopt;
    const auto line = CommandWords::split(trimmed);
    // Past this test there is at least one command, which the indexing further down relies on.
    if (!line || line->commands().empty()) return std::nullopt;

    if (contains(output, upstreamTrigger)) {
        bool applied = false;
        auto fix = upstreamFix(output, trimmed, applied);
        // The trigger text alone does not claim the failure; without a suggestion line the other
        // rules still get their turn.
        if (applied) return fix;
    }
    if (exitCode == commandNotFoundStatus || contains(output, commandNotFoundText)) {
        // A renamed line keeps every other character: too long a line is refused unsearched.
        if (trimmed.size() > longestFixableCharacters &&
            ModelText::characterCount(trimmed) > longestFixableCharacters)
            return std::nullopt;
        // Returned whatever the outcome, so a command that was not found is never offered again
        // with sudo.
        return commandFix(*line, knownCommands, trimmed);
    }
    // The folder and sudo rules speak of one command: a list or pipeline gets neither.
    if (line->commands().size() != 1) return std::nullopt;
    const auto& words = line->commands()[0].words;
    // A word the shell would expand is excluded, because its text is not the folder name that cd
    // received.
    if (words[0].text == "cd" && words.size() == 2 && !words[1].expands &&
        containsAny(output, missingFolderTexts))
        return folderFix(words[1].text, listDirectory, trimmed);
    if (containsAny(output, permissionTexts)) {
        if (std::find(std::begin(neverSudo), std::end(neverSudo), words[0].text) !=
            std::end(neverSudo))
            return std::nullopt;
        // The prefix reaches just the command it precedes, which is why lists and pipelines were
        // turned away above.
        return accepted("sudo " + std::string(trimmed), std::string(permissionReason), trimmed);
    }
    return std::nullopt;
}

std::optional<std::string> closestName(std::string_view name, const NameSet& candidates) {
    // Names with control characters may be returned here, so a caller building a command must
    // still pass the result through shellWord().
    return nearest(name, candidates, false);
}

std::size_t editDistance(std::string_view first, std::string_view second, std::size_t limit) {
    // Both temporary measurements live until the call returns.
    return distance(first, measure(first), second, measure(second), limit);
}

std::optional<std::string> shellWord(std::string_view name) {
    // An absent result means the name cannot be written as a shell word here; callers drop the
    // proposal or try the next name.
    if (name.empty() || !VarekAICore::isValidUTF8(name) || ModelText::containsControlScalar(name))
        return std::nullopt;
    if (std::all_of(name.begin(), name.end(), isPlainByte)) return std::string(name);
    // The name holds at least one byte outside the plain set at this point, so an unchanged result
    // means it was left bare.
    std::string word = TermShell::ShellQuote::quote(name);
    // The shared quoting leaves a few more marks bare; here they are quoted too.
    if (word == name) word = "'" + word + "'";
    return word;
}

}  // namespace OmbryLibrary::FixLastCommand
