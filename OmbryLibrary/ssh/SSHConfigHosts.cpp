// Reading the ssh configuration: files, lines, Host blocks, comments and includes.
#include "OmbryLibrary/ssh/SSHConfigHosts.h"

#include "ai-core/base/UnicodeText.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

namespace OmbryLibrary {
namespace {

// Collects the concrete Host aliases of an ssh configuration, reading files depth first. load()
// starts a ConfigReader on the first file; readFile() applies the limits, readLines() cuts the
// text, readLine() gathers comments, and act() carries out a directive, calling readFile() again
// for an include. The whole recursion shares one result and one set of limit counters. When
// reading ends, load() keeps the first entry of each alias. Equality and the hash both work on
// canonically composed text, so they agree.
bool isBlank(char32_t scalar) {
    return scalar == ' ' || scalar == '\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

// Blanks are space, tab and the other space separators (Zs).
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty()) {
        std::size_t index = 0;
        if (!isBlank(VarekAICore::decodeScalar(text, index))) break;
        text.remove_prefix(index);
    }
    while (!text.empty()) {
        // The last scalar starts at the last byte that is not a continuation byte.
        std::size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t index = start;
        const char32_t scalar = VarekAICore::decodeScalar(text, index);
        if (index != text.size() || !isBlank(scalar)) break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

// Lines are cut at "\n" only, so one from a CRLF file still ends in "\r".
std::string_view trimCarriageReturns(std::string_view text) {
    while (!text.empty() && text.front() == '\r') text.remove_prefix(1);
    while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

// The leading digit keeps an absent text ("0") apart from an empty one ("1").
std::string sameForm(const std::optional<std::string>& text) {
    return text ? "1" + VarekAICore::canonicalComposition(*text) : "0";
}

std::string mebibytes(std::size_t bytes) {
    return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

// The empty test comes first because front() needs a character. "web" passes; "web-*" and "!web"
// do not, since they name no single host.
bool isListableAlias(std::string_view pattern) {
    return !pattern.empty() && pattern.find_first_of("*?") == std::string_view::npos && pattern.front() != '!';
}

// One reader serves the starting file and everything it includes, so its counters bound the whole
// load. It holds home, read and glob by reference, and they must outlive it.
class ConfigReader final {
public:
    ConfigReader(const std::string& home, const SSHConfigHosts::Read& read, const SSHConfigHosts::Glob& glob)
        : home_(home), read_(read), glob_(glob) {}

    SSHConfigHosts::Result result;

    // Depth is 0 for the starting file, so 16 nested levels are read and the 17th only leaves a
    // warning. That ends a file which includes itself.
    void readFile(const std::string& path, int depth) {
        if (limitReached_) return;
        if (depth > SSHConfigHosts::maximumIncludeDepth) {
            result.warnings.push_back("Include depth exceeded at " + path);
            return;
        }
        // Attempts are counted, so files that fail to read use up the limit too. limitReached_
        // then makes later calls return at once, which leaves one warning instead of one per
        // remaining include.
        if (filesAttempted_ == SSHConfigHosts::maximumFilesRead) {
            limitReached_ = true;
            result.warnings.push_back("Include limit reached at " + path);
            return;
        }
        ++filesAttempted_;
        std::optional<std::string> text;
        try {
            text = read_(path);
        } catch (const SSHConfigHosts::TooLarge&) {
            result.warnings.push_back("Too large to read (over " +
                                      mebibytes(SSHConfigHosts::maximumFileBytes) + "): " + path);
            return;
        }
        if (!text) {
            // Silent for the starting file: a user without a configuration gets an empty result
            // and no warning.
            if (depth > 0) result.warnings.push_back("Cannot read " + path);
            return;
        }
        bytesRead_ += text->size();
        // The file that crosses the limit is neither listed nor parsed; entries found before it
        // stay.
        if (bytesRead_ > SSHConfigHosts::maximumTotalBytes) {
            limitReached_ = true;
            result.warnings.push_back("Configuration size limit (" +
                                      mebibytes(SSHConfigHosts::maximumTotalBytes) + ") reached at " + path);
            return;
        }
        result.files.push_back(path);
        readLines(*text, path, depth);
    }

private:
    // The open block and the pending comments belong to one file: options in an included file do
    // not reach the Host block around the Include, and that block is still open when reading
    // returns to it.
    void readLines(std::string_view text, const std::string& path, int depth) {
        std::vector<std::size_t> block;  // positions in result.entries of the open Host block
        std::vector<std::string> pendingComments;
        int number = 0;
        for (;;) {
            const std::size_t end = text.find('\n');
            std::string_view raw = text.substr(0, end);
            ++number;
            readLine(raw, path, number, depth, block, pendingComments);
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
    }

    void readLine(std::string_view raw, const std::string& path, int number, int depth, std::vector<std::size_t>& block,
                  std::vector<std::string>& pendingComments) {
        const std::string_view line = trimCarriageReturns(trimBlanks(raw));
        if (!line.empty() && line.front() == '#') {
            pendingComments.emplace_back(trimBlanks(line.substr(1)));
            return;
        }
        const auto directive = SSHConfigHosts::splitDirective(line);
        if (directive) act(*directive, path, number, depth, block, pendingComments);
        // Blank lines get here too, so a comment separated from its Host line by one is dropped.
        pendingComments.clear();
    }

    void act(const SSHConfigHosts::Directive& directive, const std::string& path, int number, int depth,
             std::vector<std::size_t>& block, const std::vector<std::string>& pendingComments) {
        const auto& keyword = directive.keyword;
        if (keyword == "host") {
            // Cleared even if no listable alias follows: options under "Host *" then find an empty
            // block and are dropped.
            block.clear();
            const auto comment = joinedComment(pendingComments);
            for (const auto& pattern : directive.arguments) {
                if (!isListableAlias(pattern)) continue;
                SSHConfigHosts::Entry entry;
                entry.alias = pattern;
                entry.file = path;
                entry.line = number;
                entry.comment = comment;
                // A position, not a pointer, since an Include inside the block can grow the vector
                // and move its elements.
                block.push_back(result.entries.size());
                result.entries.push_back(std::move(entry));
            }
        } else if (keyword == "match") {
            ++result.matchBlocks;
            block.clear();
        } else if (keyword == "include") {
            for (const auto& argument : directive.arguments) {
                auto matches = glob_(expanded(argument));
                std::sort(matches.begin(), matches.end());  // byte order of UTF-8 is code-point order
                // Recurses at the place of the Include, whatever block it stands in, so included
                // aliases precede later ones of this file and win over their duplicates.
                for (const auto& match : matches) readFile(match, depth + 1);
            }
        } else if (auto field = fieldOf(keyword); field && !directive.arguments.empty()) {
            for (const std::size_t position : block) {
                auto& value = result.entries[position].*field;
                // The first value wins, as in ssh: a second Port line in the block changes
                // nothing.
                if (!value) value = directive.arguments.front();
            }
        }
    }

    // Gives a pointer to the Entry member to fill; null, for other keywords, makes act() ignore
    // the line.
    static std::optional<std::string> SSHConfigHosts::Entry::*fieldOf(const std::string& keyword) {
        if (keyword == "hostname") return &SSHConfigHosts::Entry::hostName;
        if (keyword == "user") return &SSHConfigHosts::Entry::user;
        if (keyword == "port") return &SSHConfigHosts::Entry::port;
        if (keyword == "proxyjump") return &SSHConfigHosts::Entry::proxyJump;
        return nullptr;
    }

    static std::optional<std::string> joinedComment(const std::vector<std::string>& comments) {
        std::string joined;
        for (const auto& comment : comments) {
            if (comment.empty()) continue;
            if (!joined.empty()) joined.push_back(' ');
            joined += comment;
        }
        if (joined.empty()) return std::nullopt;
        return joined;
    }

    std::string expanded(const std::string& argument) const {
        if (argument == "~") return home_;
        if (argument.starts_with("~/")) return home_ + argument.substr(1);
        if (argument.starts_with("/")) return argument;
        return home_ + "/.ssh/" + argument;
    }

    const std::string& home_;
    const SSHConfigHosts::Read& read_;
    const SSHConfigHosts::Glob& glob_;
    std::size_t filesAttempted_ = 0;
    std::size_t bytesRead_ = 0;
    bool limitReached_ = false;
};

}  // namespace

bool operator==(const SSHConfigHosts::Entry& left, const SSHConfigHosts::Entry& right) {
    const auto same = [](const std::string& a, const std::string& b) {
        return a == b || VarekAICore::canonicalComposition(a) == VarekAICore::canonicalComposition(b);
    };
    const auto sameOptional = [&](const std::optional<std::string>& a, const std::optional<std::string>& b) {
        return a.has_value() == b.has_value() && (!a || same(*a, *b));
    };
    return same(left.alias, right.alias) && same(left.file, right.file) && left.line == right.line &&
           sameOptional(left.hostName, right.hostName) && sameOptional(left.user, right.user) &&
           sameOptional(left.port, right.port) && sameOptional(left.proxyJump, right.proxyJump) &&
           sameOptional(left.comment, right.comment);
}

// Equal entries must feed the same bytes, so each text is composed first. The NUL between fields
// keeps alias "ab" with file "c" apart from "a" with "bc".
std::size_t hashValue(const SSHConfigHosts::Entry& entry) {
    std::string fed = VarekAICore::canonicalComposition(entry.alias);
    fed.push_back('\0');
    fed += VarekAICore::canonicalComposition(entry.file);
    fed.push_back('\0');
    fed += std::to_string(entry.line);
    for (const auto* field : {&entry.hostName, &entry.user, &entry.port, &entry.proxyJump, &entry.comment}) {
        fed.push_back('\0');
        fed += sameForm(*field);
    }
    return std::hash<std::string>{}(fed);
}

SSHConfigHosts::Result SSHConfigHosts::load(const std::optional<std::string>& path, const std::string& home,
                                            const Read& read, const Glob& glob) {
    ConfigReader reader(home, read, glob);
    reader.readFile(path ? *path : home + "/.ssh/config", 0);
    SSHConfigHosts::Result result = std::move(reader.result);
    std::set<std::string> seen;
    std::vector<Entry> firstOfEachAlias;
    // Duplicates go only now, because open blocks held positions in entries during reading.
    // Options of a later block for the same alias are not merged into the first.
    for (auto& entry : result.entries)
        if (seen.insert(VarekAICore::canonicalComposition(entry.alias)).second) firstOfEachAlias.push_back(std::move(entry));
    result.entries = std::move(firstOfEachAlias);
    return result;
}

}  // namespace OmbryLibrary
