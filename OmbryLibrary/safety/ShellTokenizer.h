// Reads one shell command line the way a cautious reader would, without running or expanding
// anything: words (after quote removal, marked when the shell would still expand them), control
// and redirection operators, and the constructs whose effect cannot be known from the text
// (opaque reasons). A second step groups tokens into simple commands. Holds no state, never
// fails, and may be called from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

// The opaque reasons, as stored in ShellTokenizer::Result::opaqueReasons.
namespace OpaqueReason {
inline constexpr std::string_view controlCharacters = "control or invisible characters";
inline constexpr std::string_view commandSubstitution = "command substitution";
inline constexpr std::string_view processSubstitution = "process substitution";
inline constexpr std::string_view arrayOrSubstitution = "array or substitution";
inline constexpr std::string_view ansiCQuoting = "ANSI-C quoting";
inline constexpr std::string_view hereDocument = "here-document";
inline constexpr std::string_view unbalancedQuote = "unbalanced quote";
}  // namespace OpaqueReason

struct ShellTokenizer {
    struct Token {
        enum class Kind { word, control, redirect };
        Kind kind = Kind::word;
        // A word's text after quote removal, or the operator's text (a redirection's with its
        // file-descriptor prefix; its target is the following word).
        std::string text;
        // Words only: the shell would still transform it (substitution, glob, tilde, braces).
        bool expands = false;

        static Token word(std::string text, bool expands) {
            return {Kind::word, std::move(text), expands};
        }
        static Token control(std::string text) { return {Kind::control, std::move(text), false}; }
        static Token redirect(std::string text) {
            return {Kind::redirect, std::move(text), false};
        }
        friend bool operator==(const Token&, const Token&) = default;
    };

    struct Result {
        std::vector<Token> tokens;
        // Each reason once, in the order first met.
        std::vector<std::string> opaqueReasons;

        bool isOpaque() const { return !opaqueReasons.empty(); }
        friend bool operator==(const Result&, const Result&) = default;
    };

    // Where a token lies in the text read, in bytes: a word from its first character as typed
    // (quote or escape included) to just past its last; an operator empty, at the character
    // that made it (a redirection's descriptor digits come before).
    struct Span {
        std::size_t begin = 0;
        std::size_t end = 0;
        friend bool operator==(const Span&, const Span&) = default;
    };

    struct Located {
        Result result;
        std::vector<Span> spans;  // one per token
    };

    struct Word {
        std::string text;
        bool expands = false;
        friend bool operator==(const Word&, const Word&) = default;
    };

    struct Redirect {
        std::string op;
        std::optional<std::string> target;
        friend bool operator==(const Redirect&, const Redirect&) = default;
    };

    struct SimpleCommand {
        std::vector<Word> words;
        std::vector<Redirect> redirects;
        bool pipedFrom = false;  // reads from a pipe
        bool pipesTo = false;    // writes into a pipe
        friend bool operator==(const SimpleCommand&, const SimpleCommand&) = default;
    };

    // The line is not trimmed: callers trim surrounding white space where they need it.
    static Result tokenize(std::string_view line);
    // The same tokens with their spans. Invalid UTF-8 is read as U+FFFD, so the spans of such a
    // line are offsets into that reading, not into the line.
    static Located tokenizeLocated(std::string_view line);
    // Every control operator separates commands; only "|" and "|&" link them.
    static std::vector<SimpleCommand> simpleCommands(const std::vector<Token>& tokens);
    // The same, taking the texts over from the tokens instead of copying them.
    static std::vector<SimpleCommand> simpleCommands(std::vector<Token>&& tokens);
};

}  // namespace OmbryLibrary
