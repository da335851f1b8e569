#pragma once

#include <string>

namespace VarekAICore {

// One token of the numeric reading of a text: a number (zero or positive; +infinity marks a
// numeral that cannot be read), a lowercased diacritic-folded word, one of the symbols
// "%" "€" "°" "/" ":" "-", or a sentence or clause boundary.
// Equality: same kind and equal payload (numbers by floating-point equality).
struct NumericToken {
    enum class Kind { number, word, symbol, boundary };

    Kind kind = Kind::boundary;
    double value = 0;
    std::string text;

    static NumericToken number(double value) { return {Kind::number, value, {}}; }
    static NumericToken word(std::string text) { return {Kind::word, 0, std::move(text)}; }
    static NumericToken symbol(std::string text) { return {Kind::symbol, 0, std::move(text)}; }
    static NumericToken boundary() { return {Kind::boundary, 0, {}}; }

    bool isNumber() const { return kind == Kind::number; }
    bool isWord() const { return kind == Kind::word; }
    bool isSymbol(std::string_view symbol) const { return kind == Kind::symbol && text == symbol; }

    friend bool operator==(const NumericToken& a, const NumericToken& b) {
        if (a.kind != b.kind) return false;
        switch (a.kind) {
            case Kind::number:
                return a.value == b.value;
            case Kind::word:
            case Kind::symbol:
                return a.text == b.text;
            case Kind::boundary:
                return true;
        }
        return false;
    }
};

}  // namespace VarekAICore
