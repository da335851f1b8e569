#pragma once

#include <cstddef>
#include <string_view>

namespace VarekAICore {

// Validators that confirm a pattern's match really is such data. Pure; any thread.
namespace AIRedactionChecks {

constexpr std::size_t minimumIBANLength = 15;
constexpr std::size_t maximumIBANLength = 34;
constexpr std::size_t minimumCardDigits = 13;
constexpr std::size_t maximumCardDigits = 19;

// ISO 7064 MOD 97-10 over the upper-cased text without white space, "." and "-": 15 to 34 ASCII
// letters and digits, the first four moved to the end, remainder 1.
bool isValidIBAN(std::string_view text);

// The Luhn check over the text's whole-number characters (13 to 19 of them); others ignored.
bool passesLuhn(std::string_view text);

}  // namespace AIRedactionChecks

}  // namespace VarekAICore
