// Splitting a command line into simple commands on the shell tokenizer, and changing one name.
#include "OmbryLibrary/ai/CommandWords.h"

#include <algorithm>
#include <array>

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

using Token = ShellTokenizer::Token;

// Reserved words after which the next word is a command name.
constexpr std::array<std::string_view, 9> namePrefixes{"!",    "time", "if",    "then", "else",
                                                       "elif", "do",   "while", "until"};
// Reserved words that close a compound command: no name follows them.
constexpr std::array<std::string_view, 2> closers{"fi", "done"};
// Compound commands whose words are not simple commands.
constexpr std::array<std::string_view, 8> unfollowed{"for",      "case", "select", "function",
                                                     "[[",       "esac", "in",     "coproc"};

template <std::size_t N>
bool isOneOf(std::string_view word, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// NAME=..., NAME being a letter or "_" and then letters, digits or "_".
bool isAssignment(std::string_view word) {
    const auto equals = word.find('=');
    if (equals == 0 || equals == std::string_view::npos) return false;
    const auto isNameByte = [](char c, bool first) {
        return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               (!first && c >= '0' && c <= '9');
    };
    for (std::size_t at = 0; at < equals; ++at)
        if (!isNameByte(word[at], at == 0)) return false;
    return true;
}

}  // namespace

CommandWords::CommandWords(std::string line, ShellTokenizer::Located located)
    : line_(std::move(line)),
      tokens_(std::move(located.result.tokens)),
      spans_(std::move(located.spans)) {
    enum class Position { start, name, arguments, closed };
    auto position = Position::start;
    for (std::size_t at = 0; at < tokens_.size(); ++at) {
        const auto& token = tokens_[at];
        if (token.kind == Token::Kind::control) {
            position = Position::start;
            continue;
        }
        if (token.kind == Token::Kind::redirect) {
            if (at + 1 < tokens_.size() && tokens_[at + 1].kind == Token::Kind::word) ++at;
            continue;
        }
        if (position == Position::arguments) {
            commands_.back().words.push_back({token.text, token.expands});
            continue;
        }
        if (position == Position::closed) continue;
        if (isAssignment(token.text)) continue;
        if (!token.expands && isOneOf(token.text, namePrefixes)) continue;
        if (!token.expands && isOneOf(token.text, closers)) {
            position = Position::closed;
            continue;
        }
        if (token.expands || isOneOf(token.text, unfollowed)) {
            sound_ = false;
            return;
        }
        nameTokens_.push_back(at);
        commands_.push_back({{{token.text, false}}});
        position = Position::arguments;
    }
}

std::optional<CommandWords> CommandWords::split(std::string_view line) {
    // The spans then point into the line itself.
    if (!VarekAICore::isValidUTF8(line)) return std::nullopt;
    auto located = ShellTokenizer::tokenizeLocated(line);
    if (located.result.isOpaque()) return std::nullopt;
    CommandWords words(std::string(line), std::move(located));
    if (!words.sound_) return std::nullopt;
    return words;
}

std::optional<std::string> CommandWords::withName(std::size_t index,
                                                  std::string_view shellWord) const {
    if (index >= nameTokens_.size()) return std::nullopt;
    const auto word = ShellTokenizer::tokenize(shellWord);
    if (word.isOpaque() || word.tokens.size() != 1 || word.tokens[0].kind != Token::Kind::word)
        return std::nullopt;
    const std::size_t token = nameTokens_[index];
    auto expected = tokens_;
    expected[token] = word.tokens[0];
    // The name as typed may be quoted ("gti"): its text is looked for inside the word as typed,
    // and only a place that reads back as the expected tokens is taken.
    const auto& name = tokens_[token].text;
    const std::string_view typed =
        std::string_view(line_).substr(spans_[token].begin, spans_[token].end - spans_[token].begin);
    std::size_t tries = 0;
    for (auto at = typed.find(name); !name.empty() && at != std::string_view::npos &&
                                     tries < withNameTries;
         at = typed.find(name, at + 1), ++tries) {
        const std::size_t start = spans_[token].begin + at;
        auto changed =
            line_.substr(0, start) + std::string(shellWord) + line_.substr(start + name.size());
        const auto readBack = ShellTokenizer::tokenize(changed);
        if (!readBack.isOpaque() && readBack.tokens == expected) return changed;
    }
    return std::nullopt;
}

}  // namespace OmbryLibrary
