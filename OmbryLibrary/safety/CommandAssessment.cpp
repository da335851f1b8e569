// CommandRisk::assess and assessCommand: a whole line and one simple command, down to the
// program rules.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OmbryLibrary/safety/ArgumentTests.h"
#include "OmbryLibrary/safety/CommandRisk.h"
#include "OmbryLibrary/safety/LineCharacters.h"
#include "OmbryLibrary/safety/ProgramNames.h"

namespace OmbryLibrary {

namespace {

using namespace ArgumentTests;
using L = RiskLevel;
using F = RiskFlag;
using Word = ShellTokenizer::Word;

// ICU reports malformed bytes as a negative scalar. They count as not white space, so trimming
// stops at them and they stay in the line.
bool isWhiteSpace(UChar32 scalar) { return scalar >= 0 && u_isUWhiteSpace(scalar); }

// The line without white space and line breaks at either end.
std::string_view trimmed(std::string_view line) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    auto start = std::int32_t{0};
    auto end = static_cast<std::int32_t>(line.size());
    while (start < end) {
        // The macro advances next, and start follows only once the scalar proves to be white
        // space, so the first other scalar is kept.
        auto next = start;
        UChar32 scalar = 0;
        U8_NEXT(bytes, next, end, scalar);
        if (!isWhiteSpace(scalar)) break;
        start = next;
    }
    while (end > start) {
        auto previous = end;
        UChar32 scalar = 0;
        // Steps back over a whole scalar rather than a byte, so a multi-byte space such as U+3000
        // is removed complete. The bound at start keeps it from reading before the trimmed front.
        U8_PREV(bytes, start, previous, scalar);
        if (!isWhiteSpace(scalar)) break;
        end = previous;
    }
    return line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// NAME=value with NAME made of letters, digits and "_", not starting with a digit.
bool isAssignment(std::string_view text) {
    const auto equals = text.find('=');
    // "=x" has no name and is an ordinary word. Past this check the text is not empty, which
    // front() below relies on.
    if (equals == std::string_view::npos || equals == 0) return false;
    if (!isLetter(text.front()) && text.front() != '_') return false;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(equals), [](char c) {
        return isLetter(c) || (c >= '0' && c <= '9') || c == '_';
    });
}

// Looks at the first scalar only, so durations with a unit such as "10s" pass.
bool beginsWithNumeric(std::string_view text) {
    if (text.empty()) return false;
    UChar32 scalar = 0;
    std::int32_t at = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), at,
            static_cast<std::int32_t>(text.size()), scalar);
    return scalar >= 0 && isNumericScalar(static_cast<char32_t>(scalar));
}

// Walks assignments and wrappers in front of the program; returns the index of the first word
// left and adds the walk's findings.
class PrefixWalk {
  public:
    // Keeps references only; the words and the assessment must outlive the walk.
    PrefixWalk(const std::vector<Word>& words, RiskAssessment& assessment)
        : words_(words), assessment_(assessment) {}

    // Each round either moves at_ forward or leaves the loop. In "A=1 sudo -u root env make" the
    // assignment moves it to 1, sudo with its option and value to 4, env to 5, and 5 is returned
    // for "make". A result equal to the word count means no program is left.
    std::size_t run() {
        while (at_ < words_.size()) {
            const auto& word = words_[at_];
            if (isAssignment(word.text)) {
                assignment(word);
                continue;
            }
            const auto base = baseName(word.text);
            if (isOneOf(base, {"sudo", "doas", "su", "pkexec"})) {
                privilegeWrapper(base);
                continue;
            }
            // A wrapper that is the last word wraps nothing, so it stays as the program and is
            // judged under its own name.
            if (at_ + 1 < words_.size() &&
                isOneOf(base, {"command", "builtin", "nohup", "time", "nice", "caffeinate", "exec",
                               "stdbuf", "timeout", "env"})) {
                if (!plainWrapper(base)) break;
                continue;
            }
            break;
        }
        // Merged once after the walk, so several privilege wrappers in a row give a single
        // finding.
        if (privileged_) assessment_.merge(L::write, {F::privileged}, "runs as administrator");
        return at_;
    }

  private:
    void assignment(const Word& word) {
        if (word.expands) assessment_.merge(L::write, {F::opaque}, "assignment with expansion");
        // Only the part before "=" is tested, and the value does not enter the reason text.
        if (CommandRisk::isCredentialName(std::string_view(word.text).substr(0, word.text.find('=')))) {
            assessment_.merge(L::safe, {}, "sets a credential variable");
        }
        ++at_;
    }

    void privilegeWrapper(std::string_view base) {
        ++at_;
        while (at_ < words_.size() && words_[at_].text.starts_with('-')) {
            // The option is consumed before it is tested, so at_ already stands on its possible
            // value: in "sudo -u root ls", "-u" is taken, "root" is skipped and "ls" is left. An
            // option at the very end has no value to skip.
            const auto& option = words_[at_++].text;
            if (isOneOf(option, {"-u", "-g", "-C", "-h", "-p", "-r", "-t", "-U"}) &&
                at_ < words_.size()) {
                ++at_;
            }
        }
        if (base == "su") assessment_.merge(L::write, {F::interpreter}, "su opens a shell");
        privileged_ = true;
    }

    // False when the wrapper turns out to be the program itself (env with only options and
    // assignments after it).
    bool plainWrapper(std::string_view base) {
        if (base == "env") {
            // Looks ahead with its own index, because on false at_ must still point at env: "env
            // A=1 B=2" has no program behind it, and env itself becomes the program.
            auto next = at_ + 1;
            while (next < words_.size() && (words_[next].text.starts_with('-') ||
                                            words_[next].text.find('=') != std::string::npos)) {
                ++next;
            }
            if (next == words_.size()) return false;
            if (splitsString()) {
                assessment_.merge(L::write, {F::interpreter}, "env -S runs a command string");
            }
        }
        // Assignments after env are left for the next rounds of run, so "env A=1 make" has A=1
        // checked for expansions and credential names like a leading assignment.
        ++at_;
        // In "timeout 5 make" this steps over "5", which would otherwise be taken for the program.
        if (base == "timeout" && at_ < words_.size() && beginsWithNumeric(words_[at_].text)) ++at_;
        while (at_ < words_.size() && words_[at_].text.starts_with('-')) ++at_;
        return true;
    }

    // Whether any word of the command is "-S" or begins with "--split-string"; looked up once.
    bool splitsString() {
        // The answer does not depend on at_, so keeping it saves a scan of all words for each
        // further env in the chain.
        if (!splitString_) {
            splitString_ = std::any_of(words_.begin(), words_.end(), [](const Word& word) {
                return word.text == "-S" || word.text.starts_with("--split-string");
            });
        }
        return *splitString_;
    }

    const std::vector<Word>& words_;
    RiskAssessment& assessment_;
    std::size_t at_ = 0;
    bool privileged_ = false;
    std::optional<bool> splitString_;
};

void judgeRedirections(const std::vector<ShellTokenizer::Redirect>& redirects,
                       RiskAssessment& assessment) {
    for (const auto& redirect : redirects) {
        // A redirection without a target is judged as one with an empty target.
        const std::string target = redirect.target.value_or("");
        // Tested before '<', so an operator holding both, such as "<>", is judged as a write.
        if (redirect.op.find('>') != std::string::npos) {
            // The null device must be let through before the "/dev/" test below, or "2>/dev/null"
            // would be reported as destructive.
            if (target == "/dev/null" || target.starts_with('&') || redirect.op.ends_with(">&")) {
                continue;
            }
            if (target.starts_with("/dev/")) {
                assessment.merge(L::destructive, {}, "writes to a device");
                continue;
            }
            const bool appends = redirect.op.find(">>") != std::string::npos;
            assessment.merge(L::write, {}, (appends ? "appends to " : "overwrites ") + target);
            // Added on top of the write finding, so the reasons name both the target and the
            // credential file.
            if (CommandRisk::isSensitivePath(target)) {
                assessment.merge(L::destructive, {F::sensitiveRead}, "writes a credential file");
            }
        } else if (redirect.op.find('<') != std::string::npos &&
                   CommandRisk::isSensitivePath(target)) {
            assessment.merge(L::readOnly, {F::sensitiveRead}, "reads " + target);
        }
    }
}

}  // namespace

RiskAssessment CommandRisk::assessCommand(const ShellTokenizer::SimpleCommand& command) {
    RiskAssessment assessment;
    const auto& words = command.words;
    const auto first = PrefixWalk(words, assessment).run();
    // Judged before the early returns below, so a line such as "A=1 > out", which has no program,
    // still reports its write.
    judgeRedirections(command.redirects, assessment);
    if (first == words.size()) return assessment;
    // The program rules are keyed on a name, and here the name is not known before the shell
    // expands it, so judging ends with the opaque finding.
    if (words[first].expands || words[first].text.empty()) {
        assessment.merge(L::write, {F::opaque}, "command name comes from an expansion");
        return assessment;
    }
    // The base name makes "/bin/rm" and "rm" meet the same rules.
    const std::string name(baseName(words[first].text));
    std::vector<std::string> arguments;
    arguments.reserve(words.size() - first - 1);
    bool variablesSeen = false;
    for (auto at = first + 1; at < words.size(); ++at) {
        const auto& word = words[at];
        // One finding covers all variables, however many arguments use them. A word that expands
        // without a "$" is not reported here.
        if (!variablesSeen && word.expands && word.text.find('$') != std::string::npos) {
            assessment.merge(L::readOnly, {F::opaque}, "arguments use variables");
            variablesSeen = true;
        }
        arguments.push_back(word.text);
    }
    if (command.pipedFrom && ProgramNames::isInterpreter(name)) {
        const auto script = subcommand(arguments);
        // Without a script argument the interpreter takes its program from the pipe, as in "curl
        // ... | sh". With one, as in "... | python3 tool.py", the pipe is only input, unless "-"
        // or "-s" is among the arguments.
        if (!script || containsAny(arguments, {"-", "-s"})) {
            assessment.merge(L::destructive, {F::interpreter}, "pipes into " + name);
            return assessment;
        }
    }
    // Runs for each program, so the program rules need not look for sensitive paths among plain
    // arguments themselves.
    for (const auto& argument : arguments) {
        if (isSensitivePath(argument)) {
            assessment.merge(L::readOnly, {F::sensitiveRead}, "touches " + argument);
        }
    }
    assessment.merge(assessProgram(name, arguments));
    return assessment;
}

RiskAssessment CommandRisk::assess(std::string_view line) {
    RiskAssessment assessment;
    const auto text = trimmed(line);
    // A blank line keeps the default assessment. Text that is not blank but yields no command is
    // reported as opaque further down.
    if (text.empty()) return assessment;
    auto tokens = ShellTokenizer::tokenize(text);
    if (tokens.isOpaque()) assessment.merge(L::write, {F::opaque}, tokens.opaqueReasons);
    // Must be worked out before simpleCommands, which is handed the tokens by move. "&&" is a
    // different token text and does not count as background.
    const bool background =
        std::any_of(tokens.tokens.begin(), tokens.tokens.end(), [](const auto& token) {
            return token.kind == ShellTokenizer::Token::Kind::control && token.text == "&";
        });
    const auto commands = ShellTokenizer::simpleCommands(std::move(tokens.tokens));
    // Findings of all the commands gather in one assessment, so a line is not judged by its first
    // command alone.
    for (const auto& command : commands) assessment.merge(assessCommand(command));
    if (commands.empty()) assessment.merge(L::write, {F::opaque}, "no command");
    if (background) assessment.merge(L::write, {}, "runs in the background");
    return assessment;
}

}  // namespace OmbryLibrary
