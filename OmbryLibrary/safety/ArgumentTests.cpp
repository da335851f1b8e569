/*
 * Small, stateless tests on argument words, built on two ideas: exact comparison with a word list,
 * and telling options from positionals by a leading "-". Returned views point into the caller's
 * strings and must not outlive them. None of the tests knows which options take a value.
 */
#include "OmbryLibrary/safety/ArgumentTests.h"

#include <algorithm>

namespace OmbryLibrary::ArgumentTests {

std::optional<std::string_view> subcommand(Arguments arguments) {
    return positional(arguments, 0);
}

bool hasShortLetter(Arguments arguments, char letter) {
    return std::any_of(arguments.begin(), arguments.end(), [letter](const std::string& argument) {
        // "-rf" holds 'f', while "--force" does not count. The search starts at 1 to pass the
        // dash.
        return argument.starts_with('-') && !argument.starts_with("--") &&
               argument.find(letter, 1) != std::string::npos;
    });
}

bool containsAny(Arguments arguments, std::initializer_list<std::string_view> words) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [words](const std::string& argument) { return isOneOf(argument, words); });
}

bool contains(Arguments arguments, std::string_view word) {
    return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
}

bool anyBeginsWith(Arguments arguments, std::string_view prefix) {
    return std::any_of(arguments.begin(), arguments.end(), [prefix](const std::string& argument) {
        return argument.starts_with(prefix);
    });
}

bool equalsOnly(Arguments arguments, std::string_view word) {
    return arguments.size() == 1 && arguments.front() == word;
}

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), text) != words.end();
}

bool isPresentAndOneOf(std::optional<std::string_view> text,
                       std::initializer_list<std::string_view> words) {
    return text && isOneOf(*text, words);
}

std::optional<std::string_view> positional(Arguments arguments, std::size_t n) {
    for (const auto& argument : arguments) {
        if (argument.starts_with('-')) continue;
        // For {"-v", "push", "origin"} and n = 1, "-v" is skipped, "push" lowers n to 0 and
        // "origin" is returned.
        if (n == 0) return argument;
        --n;
    }
    return std::nullopt;
}

std::size_t positionalCount(Arguments arguments) {
    return static_cast<std::size_t>(std::count_if(
        arguments.begin(), arguments.end(),
        [](const std::string& argument) { return !argument.starts_with('-'); }));
}

std::string_view baseName(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    // The loop above keeps the last character, so "///" shrinks to "/" and is returned here;
    // otherwise the cut after the slash would leave nothing.
    if (path == "/") return path;
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string asciiLowercased(std::string_view text) {
    std::string lowered(text);
    for (auto& byte : lowered) {
        // Plain byte arithmetic does not depend on the locale, and bytes of multi-byte UTF-8
        // scalars fall outside the range.
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    }
    return lowered;
}

std::string joined(std::initializer_list<std::optional<std::string_view>> parts) {
    std::string text;
    for (const auto& part : parts) {
        if (!part) continue;
        // The space goes in before a part, never after: "git", nothing, "push" gives "git push".
        if (!text.empty()) text += ' ';
        text += *part;
    }
    return text;
}

}  // namespace OmbryLibrary::ArgumentTests
