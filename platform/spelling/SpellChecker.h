// A spell checker for one language: Hunspell with one installed dictionary (NAME.aff and
// NAME.dic). Words go in and suggestions come out as UTF-8 whatever the dictionary's own
// encoding; a word that the dictionary's encoding cannot write is not the dictionary's to judge
// and counts as correct.
//
// The dictionary of a locale is looked up by its full name ("de_DE"), then by its language
// alone ("de"), then the fallback "en_US". Not thread-safe: one thread uses a checker.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/CaseFailure.h"

class Hunspell;

namespace OmbrySpelling {

class SpellChecker final {
  public:
    enum class FailureCase {
        noDictionary,         // none of the names looked up is in the folder
        unsupportedEncoding,  // the dictionary names an encoding this system cannot convert
    };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        Failure(Case failureCase, std::string sentence)
            : CaseFailure(failureCase), sentence_(std::move(sentence)) {}
        const char* what() const noexcept override { return sentence_.c_str(); }

      private:
        std::string sentence_;
    };

    // Where Debian installs the dictionaries.
    static constexpr const char* systemFolder = "/usr/share/hunspell";
    static constexpr const char* fallbackDictionary = "en_US";

    // The dictionary for the locale ("de_DE.UTF-8@euro", "pt_BR", "C") from the folder, else the
    // fallback. Throws Failure: noDictionary when none is there, unsupportedEncoding when the
    // only one found cannot be converted.
    static std::unique_ptr<SpellChecker> forLocale(std::string_view locale,
                                                   const std::filesystem::path& folder);
    // The names forLocale tries, in order.
    static std::vector<std::string> dictionaryNames(std::string_view locale);

    // The dictionary NAME in the folder; both files must exist. Throws Failure.
    SpellChecker(const std::filesystem::path& folder, const std::string& name);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // The dictionary's name ("en_US").
    const std::string& dictionaryName() const { return name_; }
    // Whether the word (UTF-8, no spaces) is spelt right.
    bool isCorrect(std::string_view word);
    // Hunspell's corrections for the word, most likely first (UTF-8).
    std::vector<std::string> suggestions(std::string_view word);

  private:
    class Conversion;

    std::string name_;
    std::unique_ptr<Hunspell> hunspell_;
    // Null when the dictionary is UTF-8.
    std::unique_ptr<Conversion> conversion_;
};

}  // namespace OmbrySpelling
