#pragma once

#include <compare>
#include <concepts>
#include <functional>
#include <string>
#include <utility>

namespace VarekAICore {

// The shape of the AI layer's open vocabularies: a value holding one text, compared, ordered,
// hashed and printed by that text alone.
template <typename Self>
struct StringRecord {
    std::string rawValue;

    StringRecord() = default;
    explicit StringRecord(std::string raw) : rawValue(std::move(raw)) {}

    const std::string& description() const { return rawValue; }

    friend bool operator==(const Self& a, const Self& b) { return a.rawValue == b.rawValue; }
    friend std::strong_ordering operator<=>(const Self& a, const Self& b) {
        return a.rawValue <=> b.rawValue;
    }
};

template <typename T>
concept StringRecordType = std::derived_from<T, StringRecord<T>>;

}  // namespace VarekAICore

template <VarekAICore::StringRecordType T>
struct std::hash<T> {
    std::size_t operator()(const T& value) const noexcept {
        return std::hash<std::string>()(value.rawValue);
    }
};
