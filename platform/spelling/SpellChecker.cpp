// The spell checker: finding the dictionary, and Hunspell's answers in UTF-8.
#include "platform/spelling/SpellChecker.h"

#include <iconv.h>

#include <hunspell.hxx>
#include <optional>
#include <system_error>

namespace OmbrySpelling {

// Text between UTF-8 and a dictionary's own encoding.
class SpellChecker::Conversion final {
  public:
    // iconv_open takes the target encoding first, then the source. A failed open is not thrown
    // here: the handle keeps the failure value and the checker's constructor asks isUsable.
    explicit Conversion(const std::string& encoding)
        : toDictionary_(::iconv_open(encoding.c_str(), "UTF-8")),
          fromDictionary_(::iconv_open("UTF-8", encoding.c_str())) {}
    ~Conversion() {
        // Either open can fail alone, and iconv_close may only get a handle that was really
        // opened.
        if (usable(toDictionary_)) ::iconv_close(toDictionary_);
        if (usable(fromDictionary_)) ::iconv_close(fromDictionary_);
    }
    // A copy would close the same handles a second time.
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    bool isUsable() const { return usable(toDictionary_) && usable(fromDictionary_); }
    // Nothing when the text cannot be written in the target encoding.
    std::optional<std::string> toDictionary(std::string_view text) const {
        return convert(toDictionary_, text);
    }
    std::optional<std::string> fromDictionary(std::string_view text) const {
        return convert(fromDictionary_, text);
    }

  private:
    // iconv_open reports failure as -1 cast to the handle type, not as null.
    static bool usable(iconv_t handle) { return handle != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole text or gives nothing. The first call returns the handle to its initial
    // state, so a conversion that failed halfway leaves no trace in the next.
    static std::optional<std::string> convert(iconv_t handle, std::string_view text) {
        ::iconv(handle, nullptr, nullptr, nullptr, nullptr);
        // Four bytes for each input byte and four to spare. "café" is 5 bytes in UTF-8, so the
        // buffer has 24; in ISO 8859-1 it fills 4, leaving outLeft at 20, and the result is cut to
        // 24 - 20 = 4.
        std::string result(text.size() * 4 + 4, '\0');
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        char* out = result.data();
        std::size_t outLeft = result.size();
        if (::iconv(handle, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1))
            return std::nullopt;
        // Without input, iconv writes the bytes that return a stateful encoding to its initial
        // state; they belong to the result.
        if (::iconv(handle, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1))
            return std::nullopt;
        result.resize(result.size() - outLeft);
        return result;
    }

    iconv_t toDictionary_;
    iconv_t fromDictionary_;
};

namespace {

// Hunspell's names for the encodings that iconv knows by another.
std::string iconvName(const std::string& encoding) {
    if (encoding == "microsoft-cp1251") return "CP1251";
    if (encoding == "TIS620-2533") return "TIS-620";
    return encoding;
}

// An exact comparison with four spellings; any other name takes the path through Conversion.
bool isUTF8(const std::string& encoding) {
    return encoding == "UTF-8" || encoding == "utf-8" || encoding == "UTF8" || encoding == "utf8";
}

// Half a dictionary does not count. With the error code given, a missing or unreadable folder
// answers false instead of throwing.
bool dictionaryExists(const std::filesystem::path& folder, const std::string& name) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(folder / (name + ".aff"), ignored) &&
           std::filesystem::is_regular_file(folder / (name + ".dic"), ignored);
}

}  // namespace

std::vector<std::string> SpellChecker::dictionaryNames(std::string_view locale) {
    // "de_DE.UTF-8@euro": the name stops at the encoding or the modifier.
    const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    // Without an underscore this is the whole name again, which add then drops as a duplicate.
    const std::string_view language = name.substr(0, name.find('_'));
    std::vector<std::string> names;
    // Keeps the first of equal names, so "en_US" gives en_US and en and the fallback adds nothing.
    // "C" and "POSIX" name no language: "C.UTF-8" leaves only the fallback.
    const auto add = [&names](std::string_view candidate) {
        if (candidate.empty() || candidate == "C" || candidate == "POSIX") return;
        for (const auto& known : names)
            if (known == candidate) return;
        names.emplace_back(candidate);
    };
    add(name);
    add(language);
    add(fallbackDictionary);
    return names;
}

std::unique_ptr<SpellChecker> SpellChecker::forLocale(std::string_view locale,
                                                      const std::filesystem::path& folder) {
    const auto names = dictionaryNames(locale);
    // The first failure of a dictionary that was found. It does not end the search, as a later
    // name may still work.
    std::optional<Failure> unconvertible;
    for (const auto& name : names) {
        if (!dictionaryExists(folder, name)) continue;
        try {
            return std::make_unique<SpellChecker>(folder, name);
        } catch (const Failure& failure) {
            if (!unconvertible) unconvertible = failure;
        }
    }
    // A dictionary that is there but cannot be used says more than "none found", so its failure
    // goes first.
    if (unconvertible) throw *unconvertible;
    std::string tried;
    for (const auto& name : names) tried += (tried.empty() ? "" : ", ") + name;
    throw Failure(FailureCase::noDictionary,
                  "No spelling dictionary (" + tried + ") in " + folder.string() + ".");
}

SpellChecker::SpellChecker(const std::filesystem::path& folder, const std::string& name)
    : name_(name) {
    // Checked before Hunspell is built, so a missing file is reported as a Failure with the name
    // and the folder.
    if (!dictionaryExists(folder, name))
        throw Failure(FailureCase::noDictionary,
                      "No spelling dictionary " + name + " in " + folder.string() + ".");
    hunspell_ = std::make_unique<Hunspell>((folder / (name + ".aff")).c_str(),
                                           (folder / (name + ".dic")).c_str());
    const std::string encoding = hunspell_->get_dict_encoding();
    // Leaving conversion_ null is the sign by which isCorrect and suggestions pass the word on
    // unchanged.
    if (isUTF8(encoding)) return;
    conversion_ = std::make_unique<Conversion>(iconvName(encoding));
    if (!conversion_->isUsable())
        throw Failure(FailureCase::unsupportedEncoding, "The spelling dictionary " + name +
                                                            " is in " + encoding +
                                                            ", which cannot be converted here.");
}

// Defined here because the header only declares Conversion and Hunspell, and unique_ptr needs the
// full types to delete them.
SpellChecker::~SpellChecker() = default;

// A word that does not convert is accepted without asking Hunspell, so it is not marked as wrong
// merely for its letters.
bool SpellChecker::isCorrect(std::string_view word) {
    if (!conversion_) return hunspell_->spell(std::string(word));
    const auto converted = conversion_->toDictionary(word);
    return !converted || hunspell_->spell(*converted);
}

// Converts the word in and each suggestion out. A suggestion that cannot be written in UTF-8 is
// left out and the others keep Hunspell's order.
std::vector<std::string> SpellChecker::suggestions(std::string_view word) {
    if (!conversion_) return hunspell_->suggest(std::string(word));
    const auto converted = conversion_->toDictionary(word);
    if (!converted) return {};
    std::vector<std::string> result;
    for (const auto& suggestion : hunspell_->suggest(*converted))
        if (auto text = conversion_->fromDictionary(suggestion)) result.push_back(std::move(*text));
    return result;
}

}  // namespace OmbrySpelling
