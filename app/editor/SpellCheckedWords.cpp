/*
 * Picks out the words of a line worth spell checking, in stages. The line is cut at white space,
 * tokens that look like addresses or identifiers are dropped whole, and the rest is split into
 * words that must each pass as prose. Both the misspelling check and the lookup by offset start
 * from that same list, so they agree on what a word is.
 */
#include "app/editor/SpellCheckedWords.h"

#include "platform/spelling/SpellChecker.h"

namespace Ombry::SpellCheckedWords {

namespace {

bool isApostrophe(QChar character) {
    return character == u'\'' || character == QChar(0x2019);
}

bool isWordCharacter(QChar character) {
    // Combining marks count, so an accent stored as its own character does not split a word.
    return character.isLetterOrNumber() || character.isMark();
}

// An address or an identifier: nothing in it is prose.
bool isAddressOrIdentifier(QStringView token) {
    if (token.contains(u"://") || token.startsWith(u"www.", Qt::CaseInsensitive)) return true;
    if (token.contains(u'@') || token.contains(u'/') || token.contains(u'\\')) return true;
    if (token.startsWith(u'~') || token.contains(u'_')) return true;
    // "README.md", "example.com": a dot between two word characters.
    for (qsizetype index = 1; index + 1 < token.size(); ++index)
        if (token[index] == u'.' && isWordCharacter(token[index - 1]) &&
            isWordCharacter(token[index + 1]))
            return true;
    return false;
}

bool isProse(QStringView word) {
    qsizetype letters = 0;
    qsizetype capitals = 0;
    for (qsizetype index = 0; index < word.size(); ++index) {
        const QChar character = word[index];
        if (character.isDigit()) return false;
        if (!character.isLetter()) continue;
        ++letters;
        if (character.isUpper()) {
            ++capitals;
            // Only a capital right after a lower-case letter rules the word out: "fooBar" fails at
            // the B, while "Hello" and "URLs" pass.
            if (index > 0 && word[index - 1].isLower()) return false;
        }
    }
    // A single capital such as "I" is still prose; two or more letters, all capitals, are not.
    return letters > 0 && !(letters > 1 && capitals == letters);
}

// The words of one token, each kept when it is prose.
void addWords(QStringView line, qsizetype start, qsizetype end, std::vector<Word>& into) {
    qsizetype index = start;
    while (index < end) {
        if (!isWordCharacter(line[index])) {
            ++index;
            continue;
        }
        const qsizetype begin = index;
        // The run starts on a word character, so index - 1 stays inside it. An apostrophe needs a
        // letter on both sides: "don't" stays whole, while a closing quote is left out.
        while (index < end && (isWordCharacter(line[index]) ||
                               (isApostrophe(line[index]) && index + 1 < end &&
                                line[index - 1].isLetter() && line[index + 1].isLetter())))
            ++index;
        if (isProse(line.mid(begin, index - begin))) into.push_back({begin, index - begin});
    }
}

}  // namespace

std::vector<Word> of(QStringView line) {
    std::vector<Word> words;
    qsizetype index = 0;
    while (index < line.size()) {
        if (line[index].isSpace()) {
            ++index;
            continue;
        }
        qsizetype end = index;
        while (end < line.size() && !line[end].isSpace()) ++end;
        if (!isAddressOrIdentifier(line.mid(index, end - index))) addWords(line, index, end, words);
        index = end;
    }
    return words;
}

std::vector<Word> misspelt(QStringView line, OmbrySpelling::SpellChecker& checker) {
    std::vector<Word> words = of(line);
    std::erase_if(words, [&](const Word& word) {
        return checker.isCorrect(line.mid(word.location, word.length).toUtf8().toStdString());
    });
    return words;
}

// The end is included, so a cursor just behind a word still finds it: a word at 4 of length 3
// answers offsets 4 to 7.
std::optional<Word> at(QStringView line, qsizetype offset) {
    for (const Word& word : of(line))
        if (offset >= word.location && offset <= word.location + word.length) return word;
    return std::nullopt;
}

}  // namespace Ombry::SpellCheckedWords
