// Splitting a command line into simple commands on the shell tokenizer, and changing one name.
#include "OmbryLibrary/ai/CommandWords.h"

#include <algorithm>
#include <array>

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

CommandWords::CommandWords(std::string line, std::vector<Token> tokens)
    : line_(std::move(line)), tokens_(std::move(tokens)) {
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
    auto tokenized = ShellTokenizer::tokenize(line);
    if (tokenized.isOpaque()) return std::nullopt;
    CommandWords words(std::string(line), std::move(tokenized.tokens));
    if (!words.sound_) return std::nullopt;
    return words;
}

std::optional<std::string> CommandWords::withName(std::size_t index,
                                                  std::string_view shellWord) const {
    if (index >= nameTokens_.size()) return std::nullopt;
    const auto word = ShellTokenizer::tokenize(shellWord);
    if (word.isOpaque() || word.tokens.size() != 1 || word.tokens[0].kind != Token::Kind::word)
        return std::nullopt;
    auto expected = tokens_;
    expected[nameTokens_[index]] = word.tokens[0];
    // The name as typed may be quoted or escaped: each place its text appears is tried, and
    // only one that reads back as the expected tokens is taken.
    const auto& name = tokens_[nameTokens_[index]].text;
    for (auto at = line_.find(name); !name.empty() && at != std::string::npos;
         at = line_.find(name, at + 1)) {
        auto changed = line_.substr(0, at) + std::string(shellWord) + line_.substr(at + name.size());
        const auto readBack = ShellTokenizer::tokenize(changed);
        if (!readBack.isOpaque() && readBack.tokens == expected) return changed;
    }
    return std::nullopt;
}

}  // namespace OmbryLibrary
