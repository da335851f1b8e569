// The tests the program rules make on argument texts.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace OmbryLibrary::ArgumentTests {

using Arguments = std::span<const std::string>;

// The first argument that does not begin with "-".
std::optional<std::string_view> subcommand(Arguments arguments);
// Some argument begins with "-" but not "--" and holds the letter after its first "-".
bool hasShortLetter(Arguments arguments, char letter);
// Some argument equals one of the words.
bool containsAny(Arguments arguments, std::initializer_list<std::string_view> words);
bool contains(Arguments arguments, std::string_view word);
// Some argument begins with the prefix.
bool anyBeginsWith(Arguments arguments, std::string_view prefix);
// The arguments are exactly the one word.
bool equalsOnly(Arguments arguments, std::string_view word);
bool isOneOf(std::string_view text, std::initializer_list<std::string_view> words);
bool isPresentAndOneOf(std::optional<std::string_view> text,
                       std::initializer_list<std::string_view> words);
// The n-th argument (from 0) that does not begin with "-".
std::optional<std::string_view> positional(Arguments arguments, std::size_t n);
std::size_t positionalCount(Arguments arguments);
// The last path component: "/usr/bin/git" gives "git", "dir/" gives "dir".
std::string_view baseName(std::string_view path);
// ASCII letters lower-cased, other bytes kept.
std::string asciiLowercased(std::string_view text);
// Parts joined with single spaces, absent ones left out with their space.
std::string joined(std::initializer_list<std::optional<std::string_view>> parts);

}  // namespace OmbryLibrary::ArgumentTests
