#include "TermShell/quote/ShellQuote.h"

namespace TermShell::ShellQuote {

namespace {

bool isSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           safeMarks.find(c) != std::string_view::npos;
}

// Every byte of a non-ASCII character is outside the safe set, so a byte test is a test of
// every Unicode scalar.
bool allSafe(std::string_view text) {
    for (const char c : text) {
        if (!isSafe(c)) return false;
    }
    return true;
}

std::string singleQuoted(std::string_view text) {
    std::string word = "'";
    for (const char c : text) {
        if (c == '\'') {
            word += "'\\''";
        } else {
            word.push_back(c);
        }
    }
    word.push_back('\'');
    return word;
}

}  // namespace

bool needsQuoting(std::string_view text) {
    return !text.empty() && !allSafe(text);
}

std::string quote(std::string_view text) {
    if (!text.empty() && allSafe(text)) return std::string(text);
    return singleQuoted(text);
}

std::string quotePath(std::string_view path, std::string_view home) {
    // Without a home folder nothing can be abbreviated ("~/x" would not be "/x").
    if (home.empty()) return quote(path);
    if (path == home) return "~";
    if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/') {
        const std::string_view rest = path.substr(home.size() + 1);
        if (rest.empty() || needsQuoting(rest)) return "~/" + singleQuoted(rest);
        return "~/" + std::string(rest);
    }
    return quote(path);
}

}  // namespace TermShell::ShellQuote
