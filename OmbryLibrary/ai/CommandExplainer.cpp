/*
 * Explains the word at a character position through a fixed chain: the line is split into tokens,
 * the token covering the position is found, and its simple command is walked from the front to
 * reach the real command name. Only then is the page provider asked, and its page supplies the
 * summary and the option meanings. Nothing is kept between calls except static tables, which are
 * built on first use and only read afterwards.
 */
#include "OmbryLibrary/ai/CommandExplainer.h"

#include <unicode/uchar.h>

#include <map>

#include "OmbryLibrary/ai/ManText.h"
#include "OmbryLibrary/safety/LineCharacters.h"

namespace OmbryLibrary {
namespace {

using NameSet = std::set<std::string, std::less<>>;

bool isWhiteSpace(const LineCharacters& characters, std::size_t index) {
    return ManText::isWhiteSpaceCharacter(characters.slice(index, index + 1));
}

bool isOperatorCharacter(const LineCharacters& characters, std::size_t index) {
    return characters.is(index, '|') || characters.is(index, '&') || characters.is(index, ';');
}

bool isLetter(char32_t scalar) {
    if (scalar < 0x80) return (scalar >= 'a' && scalar <= 'z') || (scalar >= 'A' && scalar <= 'Z');
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_ALPHABETIC);
}

// "LANG=C": an "=", no leading dash, a letter first.
bool isAssignment(std::string_view text) {
    return !text.empty() && text.find('=') != std::string_view::npos && text.front() != '-' &&
           isLetter(ManText::firstScalar(text));
}

bool isSeparator(std::string_view text) {
    return CommandExplainer::separators().count(text) > 0;
}

}  // namespace

const NameSet& CommandExplainer::separators() {
    static const NameSet table{"|", "||", "&&", ";", "&", "|&"};
    return table;
}

const NameSet& CommandExplainer::wrappers() {
    static const NameSet table{"sudo",    "env",  "time",       "nice", "nohup",
                               "command", "exec", "caffeinate", "doas"};
    return table;
}

const NameSet* CommandExplainer::wrapperValueOptions(std::string_view wrapper) {
    static const std::map<std::string, NameSet, std::less<>> table{
        {"sudo", {"-u", "-g", "-p", "-C", "-D", "-h", "-r", "-t", "-U"}},
        {"doas", {"-u", "-C"}},
        {"env", {"-u", "-C", "-S", "-P"}},
        {"nice", {"-n"}},
        {"caffeinate", {"-t", "-w"}},
    };
    // The pointer refers into the static table and stays valid. Null means the wrapper has no
    // entry, as with "time", and its options are then taken to stand alone.
    const auto found = table.find(wrapper);
    return found == table.end() ? nullptr : &found->second;
}

std::vector<CommandExplainer::Token> CommandExplainer::tokenize(std::string_view line) {
    const LineCharacters characters(line);
    const std::size_t count = characters.size();
    std::vector<Token> tokens;
    std::size_t index = 0;
    while (index < count) {
        if (isWhiteSpace(characters, index)) {
            ++index;
            continue;
        }
        const std::size_t start = index;
        if (isOperatorCharacter(characters, index)) {
            // A second "|" or "&" joins the first character, so "a||b" gives the operator "||"
            // with range 1 to 3.
            const bool pair = index + 1 < count &&
                              (characters.is(index + 1, '|') || characters.is(index + 1, '&'));
            index += pair ? 2 : 1;
            tokens.push_back({std::string(characters.slice(start, index)), {start, index}});
            continue;
        }
        std::string text;
        char32_t quote = 0;
        // The first character is neither white space nor an operator, so at least one is consumed
        // and the outer loop advances.
        while (index < count) {
            if (quote != 0) {
                // Only the same quote character ends the run. White space, operators and
                // backslashes inside it are plain text, and a quote left open runs to the end of
                // the line.
                if (!characters.is(index, quote))
                    text += characters.slice(index, index + 1);
                else
                    quote = 0;
                ++index;
            } else if (characters.is(index, '\'') || characters.is(index, '"')) {
                quote = characters.scalar(index);
                ++index;
            } else if (characters.is(index, '\\')) {
                const bool escapes = index + 1 < count;
                text += characters.slice(index + (escapes ? 1 : 0), index + (escapes ? 2 : 1));
                index += escapes ? 2 : 1;
            } else if (isWhiteSpace(characters, index) || isOperatorCharacter(characters, index)) {
                break;
            } else {
                text += characters.slice(index, index + 1);
                ++index;
            }
        }
        tokens.push_back({std::move(text), {start, index}});
    }
    return tokens;
}

std::optional<std::pair<std::string, CommandExplainer::Kind>> CommandExplainer::command(
    std::size_t index, const std::vector<Token>& tokens) {
    if (index >= tokens.size() || isSeparator(tokens[index].text)) return std::nullopt;
    // Backs up to the word after the nearest separator: in "cd /tmp && ls -l", index 4 gives start
    // 3.
    std::size_t start = index;
    while (start > 0 && !isSeparator(tokens[start - 1].text)) --start;

    bool inWrapper = false;
    const NameSet* valueOptions = nullptr;
    std::size_t at = start;
    while (at < tokens.size()) {
        const std::string& text = tokens[at].text;
        if (isSeparator(text)) return std::nullopt;
        if (isAssignment(text)) {
            ++at;
        } else if (wrappers().count(text) > 0) {
            if (at == index) return std::make_pair(text, Kind::command);
            inWrapper = true;
            valueOptions = wrapperValueOptions(text);
            ++at;
        } else if (inWrapper && text.starts_with('-')) {
            if (at == index) return std::nullopt;
            // In "sudo -u root ls", "-u" takes a value, so at moves from 1 to 3 and lands on "ls";
            // in "sudo -n ls" it moves by one.
            at += valueOptions != nullptr && valueOptions->count(text) > 0 ? 2 : 1;
        } else {
            break;
        }
    }
    // Either wrappers and assignments used up the tokens, or the word asked about lies before the
    // name, such as "root" in "sudo -u root ls" or a leading "LANG=C".
    if (at >= tokens.size() || index < at) return std::nullopt;

    std::string name = lastPathComponent(tokens[at].text);
    if (index == at) return std::make_pair(std::move(name), Kind::command);
    const std::string& word = tokens[index].text;
    // A lone "-" or "--" names no option, so both count as arguments.
    const bool isFlag = word.starts_with('-') && word != "-" && word != "--";
    return std::make_pair(std::move(name), isFlag ? Kind::flag : Kind::argument);
}

// "--color=auto" gives "--color"; "-la" gives "-l" and "-a" unless the page documents "-la" as one
// name. A word without a leading dash, or a lone "-", gives an empty list.
std::vector<std::string> CommandExplainer::flags(std::string_view text, const NameSet& known) {
    if (text.starts_with("--")) return {std::string(text.substr(0, text.find('=')))};
    if (!text.starts_with('-')) return {};
    const LineCharacters characters(text);
    if (characters.size() < 2) return {};
    if (characters.size() == 2 || known.count(text) > 0) return {std::string(text)};
    std::vector<std::string> names;
    names.reserve(characters.size() - 1);
    for (std::size_t index = 1; index < characters.size(); ++index)
        names.push_back("-" + std::string(characters.slice(index, index + 1)));
    return names;
}

std::optional<CommandExplainer::Explanation> CommandExplainer::explain(std::string_view line,
                                                                       std::size_t position,
                                                                       const PageProvider& page) {
    const auto tokens = tokenize(line);
    std::size_t index = 0;
    // The end of a range is excluded, so a position on white space between words, or past the last
    // one, matches no token.
    while (index < tokens.size() &&
           !(tokens[index].range.first <= position && position < tokens[index].range.second))
        ++index;
    if (index == tokens.size()) return std::nullopt;
    auto found = command(index, tokens);
    if (!found) return std::nullopt;

    const auto manPage = page(found->first);
    Explanation explanation;
    explanation.command = std::move(found->first);
    explanation.kind = found->second;
    if (manPage) {
        explanation.summary = manPage->summary();
        explanation.optionCount = manPage->entries().size();
    }
    switch (explanation.kind) {
        case Kind::command:
            break;
        case Kind::flag: {
            const auto known = manPage ? knownFlags(*manPage) : NameSet{};
            for (auto& name : flags(tokens[index].text, known)) {
                // Stays empty when there is no page or the page does not list the option; the flag
                // is reported either way.
                std::optional<std::string> meaning;
                if (manPage) {
                    const auto documented = manPage->options().find(name);
                    if (documented != manPage->options().end()) meaning = documented->second;
                }
                explanation.flags.push_back({std::move(name), std::move(meaning)});
            }
            break;
        }
        case Kind::argument:
            // An argument without a page gives no explanation, whereas a command or flag is still
            // returned by name.
            if (!manPage) return std::nullopt;
            break;
    }
    return explanation;
}

std::string CommandExplainer::lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // Without this test the root path would be cut to an empty string.
    if (path == "/") return std::string(path);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

NameSet CommandExplainer::knownFlags(const ManPage& page) {
    NameSet known;
    for (const auto& [name, meaning] : page.options()) known.insert(known.end(), name);
    return known;
}

}  // namespace OmbryLibrary
