#pragma once

#include <unicode/regex.h>

#include <memory>
#include <string>
#include <string_view>

namespace TermEngine {

// UTF-16 row text as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);

// A regular expression written in the code (no options). Kept in a function-local static, it is
// compiled once and shared by every thread; matchers are made per use. A literal that does not
// compile is a programming error and stops the program.
std::unique_ptr<const icu::RegexPattern> compileFixedPattern(std::u16string_view literal);

}  // namespace TermEngine
