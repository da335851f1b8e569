// The history entry: equality and its JSON form.
#include "OmbryLibrary/history/HistoryEntry.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace OmbryLibrary {
namespace {

// Decides when two history entries are equal and turns an entry into compact JSON and back. The
// writer assembles the text by hand to fix the member order; the reader parses the whole text,
// then checks each member it uses before taking its value. Both directions share this name table,
// whose order must match the Source enumerators because an enumerator's value is its index here.
constexpr const char* sourceNames[] = {"ombry", "zsh", "bash", "fish"};

std::string number(double value) {
    // The shortest round-trip form of a double takes at most 24 characters, so the buffer suffices
    // and the error code needs no test.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void appendString(std::string& out, std::string_view name, std::string_view value) {
    out += nlohmann::json(name).dump();
    out += ':';
    // Invalid UTF-8 becomes U+FFFD instead of making dump throw, so such a text does not come back
    // byte for byte.
    out += nlohmann::json(std::string(value))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void appendOptional(std::string& out, std::string_view name,
                    const std::optional<std::string>& value) {
    if (!value) return;
    // The comma can come first because the command is always written before the optional members.
    out += ',';
    appendString(out, name, *value);
}

bool optionalTextEqual(const std::optional<std::string>& left,
                       const std::optional<std::string>& right) {
    if (left.has_value() != right.has_value()) return false;
    // Both are present or both absent by now, so testing one side is enough.
    return !left || canonicallyEqual(*left, *right);
}

const nlohmann::json* member(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    // An explicit null is treated like an absent member, so a required member set to null counts
    // as missing. The returned pointer is good only while the object lives.
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

std::optional<std::string> optionalString(const nlohmann::json& object, const char* name) {
    const auto* value = member(object, name);
    if (!value) return std::nullopt;
    if (!value->is_string())
        throw HistoryCodingError(std::string("history entry: ") + name + " is not a string");
    return value->get<std::string>();
}

}  // namespace

const char* rawValue(HistoryEntry::Source source) {
    return sourceNames[static_cast<int>(source)];
}

std::optional<HistoryEntry::Source> historySource(std::string_view raw) {
    // The bound is the length of sourceNames and has to grow with it.
    for (int index = 0; index < 4; ++index) {
        if (raw == sourceNames[index]) return static_cast<HistoryEntry::Source>(index);
    }
    return std::nullopt;
}

bool canonicallyEqual(std::string_view left, std::string_view right) {
    // Identical bytes need no normalising, which spares the usual case two conversions.
    if (left == right) return true;
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfc = icu::Normalizer2::getNFCInstance(status);
    // Without the normaliser, texts that differ in bytes count as different.
    if (U_FAILURE(status)) return false;
    // "é" as U+00E9 and as "e" followed by U+0301 normalise to the same text and compare equal.
    const auto a = nfc->normalize(icu::UnicodeString::fromUTF8(left), status);
    const auto b = nfc->normalize(icu::UnicodeString::fromUTF8(right), status);
    return U_SUCCESS(status) && a == b;
}

bool operator==(const HistoryEntry& left, const HistoryEntry& right) {
    return canonicallyEqual(left.command, right.command) &&
           optionalTextEqual(left.cwd, right.cwd) &&
           optionalTextEqual(left.repoRoot, right.repoRoot) &&
           optionalTextEqual(left.gitBranch, right.gitBranch) && left.exitCode == right.exitCode &&
           left.duration.has_value() == right.duration.has_value() &&
           (!left.duration || *left.duration == *right.duration) &&
           left.startedAt == right.startedAt && optionalTextEqual(left.session, right.session) &&
           optionalTextEqual(left.host, right.host) && left.source == right.source;
}

std::string encodeHistoryEntry(const HistoryEntry& entry) {
    // JSON has no form for NaN or infinity, and to_chars would write "nan" or "inf", which the
    // parser refuses. The test comes before any text is built.
    if (!std::isfinite(entry.startedAt) || (entry.duration && !std::isfinite(*entry.duration))) {
        throw HistoryCodingError("history entry: a time is not a finite number");
    }
    std::string out = "{";
    appendString(out, "command", entry.command);
    appendOptional(out, "cwd", entry.cwd);
    appendOptional(out, "repoRoot", entry.repoRoot);
    appendOptional(out, "gitBranch", entry.gitBranch);
    if (entry.exitCode) out += ",\"exitCode\":" + std::to_string(*entry.exitCode);
    if (entry.duration) out += ",\"duration\":" + number(*entry.duration);
    out += ",\"startedAt\":" + number(entry.startedAt);
    appendOptional(out, "session", entry.session);
    appendOptional(out, "host", entry.host);
    out += ",\"source\":\"";
    // The source names hold nothing that needs escaping, so they go between the quotes as they
    // are.
    out += rawValue(entry.source);
    out += "\"}";
    return out;
}

HistoryEntry decodeHistoryEntry(std::string_view json) {
    nlohmann::json object;
    try {
        object = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception&) {
        throw HistoryCodingError("history entry: not JSON");
    }
    if (!object.is_object()) throw HistoryCodingError("history entry: not an object");
    HistoryEntry entry;
    const auto* command = member(object, "command");
    const auto* started = member(object, "startedAt");
    const auto* source = member(object, "source");
    if (!command || !started || !source)
        throw HistoryCodingError("history entry: a required member is missing");
    // is_number accepts integers as well, which matters because a start of 5.0 is written as "5"
    // and parsed as an integer.
    if (!command->is_string() || !started->is_number() || !source->is_string()) {
        throw HistoryCodingError("history entry: a required member has the wrong type");
    }
    entry.command = command->get<std::string>();
    entry.startedAt = started->get<double>();
    const auto named = historySource(source->get<std::string>());
    // An unknown name refuses the whole entry rather than leaving the default source in place.
    if (!named) throw HistoryCodingError("history entry: unknown source");
    entry.source = *named;
    entry.cwd = optionalString(object, "cwd");
    entry.repoRoot = optionalString(object, "repoRoot");
    entry.gitBranch = optionalString(object, "gitBranch");
    entry.session = optionalString(object, "session");
    entry.host = optionalString(object, "host");
    if (const auto* code = member(object, "exitCode")) {
        // "1.0" is refused although its value is whole, because it is parsed as a floating-point
        // number.
        if (!code->is_number_integer())
            throw HistoryCodingError("history entry: exitCode is not an integer");
        const auto value = code->get<std::int64_t>();
        // The value is held in 64 bits for this test, so 2147483648 is refused instead of wrapping
        // to a negative exit code.
        if (value < INT32_MIN || value > INT32_MAX)
            throw HistoryCodingError("history entry: exitCode out of range");
        entry.exitCode = static_cast<std::int32_t>(value);
    }
    if (const auto* duration = member(object, "duration")) {
        if (!duration->is_number())
            throw HistoryCodingError("history entry: duration is not a number");
        entry.duration = duration->get<double>();
    }
    return entry;
}

}  // namespace OmbryLibrary
