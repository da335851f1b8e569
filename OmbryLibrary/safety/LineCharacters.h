// A command line as user-perceived characters (extended grapheme clusters) over valid UTF-8.
// Invariants: the characters cover text without gaps, in order; a character made of one
// Unicode scalar carries that scalar, any other carries multipleScalars. Lines are shorter than
// 2 GiB (the limit of ICU's string offsets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

class LineCharacters {
  public:
    static constexpr char32_t multipleScalars = 0xFFFFFFFF;

    // Invalid UTF-8 in the line becomes U+FFFD, so every later step reads valid text.
    explicit LineCharacters(std::string_view line);

    const std::string& text() const { return text_; }
    std::size_t size() const { return plainAscii_ ? text_.size() : characters_.size(); }
    // The one scalar of character i, or multipleScalars; a position past the end gives 0.
    char32_t scalar(std::size_t i) const {
        if (plainAscii_) return i < text_.size() ? static_cast<char32_t>(text_[i]) : 0;
        return i < characters_.size() ? characters_[i].scalar : 0;
    }
    bool is(std::size_t i, char32_t c) const { return scalar(i) == c; }
    // The UTF-8 bytes of characters [from, to).
    std::string_view slice(std::size_t from, std::size_t to) const;
    // Where character i begins in text(); the text's length for a position past the end.
    std::size_t byteOffset(std::size_t i) const { return i < size() ? begin(i) : text_.size(); }
    // Whether the first scalar of character i has a Unicode numeric type.
    bool isNumeric(std::size_t i) const;

  private:
    struct Character {
        std::uint32_t begin;
        char32_t scalar;
    };

    std::size_t begin(std::size_t i) const {
        return plainAscii_ ? i : characters_[i].begin;
    }

    void splitAscii();
    void splitClusters();

    std::string text_;
    // ASCII without CR LF: every byte is a character, and no table is kept.
    bool plainAscii_ = false;
    std::vector<Character> characters_;
};

// Whether a scalar has a Unicode numeric type (digits, numerals, fractions and the like).
bool isNumericScalar(char32_t scalar);

}  // namespace OmbryLibrary
