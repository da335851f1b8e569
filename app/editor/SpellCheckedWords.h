// The words of a line that spell checking looks at, and those of them the checker rejects.
// What is not prose is never looked up: a token that is an address (a URL, an e-mail address, a
// file path or a file name with an extension) or an identifier (with an underscore), and a word
// with a digit, in capitals alone (an acronym) or with a capital inside (camelCase). A word is a
// run of letters and digits, with apostrophes between letters ("doesn't"); hyphens part words.
#pragma once

#include <QStringView>
#include <optional>
#include <vector>

namespace OmbrySpelling {
class SpellChecker;
}

namespace Ombry::SpellCheckedWords {

// A word's place in its line (UTF-16 units).
struct Word {
    qsizetype location = 0;
    qsizetype length = 0;
    friend bool operator==(const Word&, const Word&) = default;
};

// The prose words of the line, in order.
std::vector<Word> of(QStringView line);
// Those the checker finds misspelt.
std::vector<Word> misspelt(QStringView line, OmbrySpelling::SpellChecker& checker);
// The prose word that holds the offset (its start up to its end), if any.
std::optional<Word> at(QStringView line, qsizetype offset);

}  // namespace Ombry::SpellCheckedWords
