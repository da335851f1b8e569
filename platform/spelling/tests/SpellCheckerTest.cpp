// The spell checker against Debian's real en_US dictionary, and against small dictionaries the
// tests write themselves (a language-only name, an ISO 8859-1 dictionary, an empty folder).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>

#include "platform/spelling/SpellChecker.h"

using OmbrySpelling::SpellChecker;

namespace {

// A fresh folder for one test, removed with its contents when the test leaves its scope, also
// after a failed assertion.
struct Folder {
    std::filesystem::path path;
    Folder() {
        // mkdtemp writes the chosen name over the X characters, so it needs a string of its own
        // that it may change.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ombry-spelling-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() {
        // A failed removal is ignored, since a destructor must not throw.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // Writes NAME.aff and NAME.dic with the given bytes.
    void dictionary(const std::string& name, const std::string& affix, const std::string& words) {
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before a checker reads them. Binary mode keeps the bytes as given, whatever
        // their encoding.
        std::ofstream(path / (name + ".aff"), std::ios::binary) << affix;
        std::ofstream(path / (name + ".dic"), std::ios::binary) << words;
    }
};

// Only presence is tested: the order and the rest of the list depend on the installed dictionary.
bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Needs the en_US dictionary in the system folder. The ".UTF-8" is cut off before the lookup.
std::unique_ptr<SpellChecker> english() {
    return SpellChecker::forLocale("en_US.UTF-8", SpellChecker::systemFolder);
}

}  // namespace

TEST(SpellChecker, TheInstalledEnglishDictionaryJudgesWords) {
    struct Case {
        const char* word;
        bool correct;
    };
    // Besides plain misspellings these cover a lost apostrophe, a day without its capital, a
    // British spelling that en_US rejects, and the empty word, which counts as correct.
    const Case cases[] = {
        {"receive", true}, {"recieve", false}, {"message", true}, {"mesage", false},
        {"doesn't", true}, {"doesnt", false},  {"Monday", true},  {"monday", false},
        {"colour", false}, {"color", true},    {"", true},
    };
    auto checker = english();
    for (const auto& [word, correct] : cases) EXPECT_EQ(checker->isCorrect(word), correct) << word;
    EXPECT_EQ(checker->dictionaryName(), "en_US");
}

TEST(SpellChecker, SuggestionsHoldTheCorrection) {
    auto checker = english();
    EXPECT_TRUE(contains(checker->suggestions("recieve"), "receive"));
    // Two swapped letters, where the other two words have letters swapped or missing inside a
    // longer word.
    EXPECT_TRUE(contains(checker->suggestions("teh"), "the"));
    EXPECT_TRUE(contains(checker->suggestions("mesage"), "message"));
    // A correction is spelt right itself.
    for (const auto& suggestion : checker->suggestions("recieve"))
        EXPECT_TRUE(checker->isCorrect(suggestion)) << suggestion;
}

TEST(SpellChecker, TheLocaleNamesTheDictionariesTriedInOrder) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(SpellChecker::dictionaryNames("de_DE.UTF-8@euro"), (Names{"de_DE", "de", "en_US"}));
    EXPECT_EQ(SpellChecker::dictionaryNames("pt_BR"), (Names{"pt_BR", "pt", "en_US"}));
    // The fallback equals the full name here and is not listed twice.
    EXPECT_EQ(SpellChecker::dictionaryNames("en_US"), (Names{"en_US", "en"}));
    EXPECT_EQ(SpellChecker::dictionaryNames("C"), (Names{"en_US"}));
    // An empty locale has an empty name and an empty language; both are skipped and the fallback
    // remains.
    EXPECT_EQ(SpellChecker::dictionaryNames(""), (Names{"en_US"}));
}

TEST(SpellChecker, AnotherLanguageFallsBackToEnglish) {
    // Relies on neither "xx_YY" nor "xx" being installed.
    auto checker = SpellChecker::forLocale("xx_YY.UTF-8", SpellChecker::systemFolder);
    EXPECT_EQ(checker->dictionaryName(), "en_US");
    EXPECT_FALSE(checker->isCorrect("recieve"));
}

TEST(SpellChecker, TheLanguageAloneIsFoundBeforeTheFallback) {
    Folder folder;
    // The first line of a .dic file is its number of words, the rest one word each.
    folder.dictionary("eo", "SET UTF-8\nTRY aeiou\n", "2\nsaluton\nmondo\n");
    folder.dictionary("en_US", "SET UTF-8\n", "1\nhello\n");
    auto checker = SpellChecker::forLocale("eo_XX", folder.path);
    EXPECT_EQ(checker->dictionaryName(), "eo");
    EXPECT_TRUE(checker->isCorrect("saluton"));
    // Both dictionaries exist, so this shows that "eo" was chosen before "en_US" and that the
    // fallback's words are not mixed in.
    EXPECT_FALSE(checker->isCorrect("hello"));
}

TEST(SpellChecker, ALatin1DictionaryAnswersInUTF8) {
    Folder folder;
    // "café" and "thé" written in ISO 8859-1 (é is the byte 0xE9).
    folder.dictionary("fr_XX", "SET ISO8859-1\nTRY aeéfhct\n", "2\ncaf\xE9\nth\xE9\n");
    auto checker = SpellChecker::forLocale("fr_XX", folder.path);
    // The two UTF-8 bytes C3 A9 have to become the single byte E9 to be found in the dictionary.
    EXPECT_TRUE(checker->isCorrect("caf\xC3\xA9"));
    EXPECT_FALSE(checker->isCorrect("cafe"));
    // The way back: Hunspell suggests the word with the byte E9 and the checker must return it as
    // C3 A9.
    EXPECT_TRUE(contains(checker->suggestions("cafe"), "caf\xC3\xA9"));
    // Latin-1 cannot write it, so the dictionary cannot judge it.
    EXPECT_TRUE(checker->isCorrect("\xE6\xBC\xA2\xE5\xAD\x97"));
    // With no converted word there is nothing to ask Hunspell, so the list is empty.
    EXPECT_TRUE(checker->suggestions("\xE6\xBC\xA2\xE5\xAD\x97").empty());
}

TEST(SpellChecker, NoDictionaryIsAFailureNamingWhatWasTried) {
    Folder folder;
    try {
        SpellChecker::forLocale("de_DE.UTF-8", folder.path);
        FAIL() << "a checker without a dictionary";
    } catch (const SpellChecker::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), SpellChecker::FailureCase::noDictionary);
        // The whole sentence is compared, which fixes both the names tried and their order.
        EXPECT_EQ(std::string(failure.what()),
                  "No spelling dictionary (de_DE, de, en_US) in " + folder.path.string() + ".");
    }
    // Half a dictionary is none.
    std::ofstream(folder.path / "en_US.aff") << "SET UTF-8\n";
    // With the .aff file alone the lookup still finds nothing, and the constructor, called
    // directly, makes the same check.
    EXPECT_THROW(SpellChecker::forLocale("en_US", folder.path), SpellChecker::Failure);
    EXPECT_THROW(SpellChecker(folder.path, "en_US"), SpellChecker::Failure);
}

TEST(SpellChecker, ADictionaryInAnUnknownEncodingIsSkipped) {
    Folder folder;
    folder.dictionary("qq_QQ", "SET NO-SUCH-ENCODING\n", "1\nword\n");
    folder.dictionary("en_US", "SET UTF-8\n", "1\nhello\n");
    // The first name is found but fails on its encoding; the search goes on to en_US instead of
    // giving up.
    EXPECT_EQ(SpellChecker::forLocale("qq_QQ", folder.path)->dictionaryName(), "en_US");
    // Without its .dic file en_US no longer counts. The only dictionary found is then the one in
    // the unknown encoding, so its failure is thrown and not noDictionary.
    std::filesystem::remove(folder.path / "en_US.dic");
    try {
        SpellChecker::forLocale("qq_QQ", folder.path);
        FAIL() << "a checker in an encoding nothing converts";
    } catch (const SpellChecker::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), SpellChecker::FailureCase::unsupportedEncoding);
    }
}
