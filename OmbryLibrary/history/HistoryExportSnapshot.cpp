// The export snapshot: budgets, redaction, the hand-written JSON of each entry, and the preview.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "OmbryLibrary/history/HistoryExport.h"
#include "ai-core/base/UnicodeText.h"
#include "privacy/redaction/Redactor.h"

namespace OmbryLibrary::HistoryExport {
namespace {

// Seconds since 1970 of 0001-01-01 and of 10000-01-01: the years an internet date-time holds.
constexpr double firstWritableSecond = -62'135'596'800.0;
constexpr double endOfWritableSeconds = 253'402'300'800.0;

// A JSON string: quote and backslash escaped, "/" as "\/", the short control escapes, other
// controls as \u00XX, everything else as UTF-8 (an invalid sequence as U+FFFD).
void appendString(std::string& out, std::string_view text) {
    out += '"';
    VarekAICore::forEachScalar(text, [&out](char32_t scalar) {
        switch (scalar) {
            case U'"':
                out += "\\\"";
                return;
            case U'\\':
                out += "\\\\";
                return;
            case U'/':
                out += "\\/";
                return;
            case U'\b':
                out += "\\b";
                return;
            case U'\t':
                out += "\\t";
                return;
            case U'\n':
                out += "\\n";
                return;
            case U'\f':
                out += "\\f";
                return;
            case U'\r':
                out += "\\r";
                return;
            default:
                break;
        }
        if (scalar < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(scalar));
            out += escaped;
            return;
        }
        VarekAICore::appendScalar(out, scalar);
    });
    out += '"';
}

// The shortest decimal that reads back to the same value; whole numbers without a fraction.
void appendNumber(std::string& out, double value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr);
}

// 2024-05-01T10:20:30Z: UTC, to the second (the fraction dropped toward the past).
void appendDateTime(std::string& out, double unixSeconds) {
    using namespace std::chrono;
    const sys_seconds time{seconds(static_cast<std::int64_t>(std::floor(unixSeconds)))};
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char buffer[96];  // room for any int and long the compiler can imagine
    std::snprintf(buffer, sizeof buffer, "\"%04d-%02u-%02uT%02ld:%02ld:%02ldZ\"",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long>(clock.hours().count()),
                  static_cast<long>(clock.minutes().count()),
                  static_cast<long>(clock.seconds().count()));
    out += buffer;
}

std::string redacted(std::string_view text) {
    return TermPrivacy::Redactor::redactedPreview(text, TermPrivacy::Redactor::defaultPreviewLimit);
}

// A member after the first: comma, name, value appended by the caller.
void appendName(std::string& out, std::string_view name) {
    out += ",\"";
    out += name;
    out += "\":";
}

void appendKept(std::string& out, std::string_view name, bool kept,
                const std::optional<std::string>& value) {
    if (!kept || !value) return;
    appendName(out, name);
    appendString(out, redacted(*value));
}

// One entry line: the redacted entry's members sorted by name, plus startedAtEpoch.
std::string encodedEntry(const HistoryEntry& entry, const Options& options) {
    const double epoch = entry.startedAtUnix();
    if (!(epoch >= firstWritableSecond && epoch < endOfWritableSeconds))
        throw Failure(FailureCase::invalidEntry);
    std::string out = "{\"command\":";
    appendString(out, redacted(entry.command));
    appendKept(out, "cwd", options.directories, entry.cwd);
    if (entry.duration) {
        appendName(out, "duration");
        appendNumber(out, *entry.duration);
    }
    if (entry.exitCode) {
        appendName(out, "exitCode");
        out += std::to_string(*entry.exitCode);
    }
    appendKept(out, "gitBranch", options.repository, entry.gitBranch);
    appendKept(out, "host", options.hosts, entry.host);
    appendKept(out, "repoRoot", options.repository, entry.repoRoot);
    appendKept(out, "session", options.sessions, entry.session);
    appendName(out, "source");
    appendString(out, rawValue(entry.source));
    appendName(out, "startedAt");
    appendDateTime(out, epoch);
    appendName(out, "startedAtEpoch");
    appendNumber(out, epoch);
    out += '}';
    return out;
}

std::size_t sourceBytes(const HistoryEntry& entry) {
    std::size_t total = entry.command.size();
    for (const auto* field :
         {&entry.cwd, &entry.repoRoot, &entry.gitBranch, &entry.host, &entry.session})
        if (*field) total += (*field)->size();
    return total;
}

}  // namespace

Snapshot snapshot(const std::vector<HistoryEntry>& entries, const Options& options) {
    if (entries.size() > maximumEntries) throw Failure(FailureCase::tooManyEntries);
    Snapshot result;
    result.data = header;
    std::size_t sourceTotal = 0;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const HistoryEntry& entry = entries[index];
        // Each field is at most the address space, so the sum cannot wrap before the test.
        sourceTotal += sourceBytes(entry);
        if (sourceTotal > maximumSourceBytes) throw Failure(FailureCase::tooLarge);
        if (!std::isfinite(entry.startedAtUnix()) ||
            (entry.duration && !std::isfinite(*entry.duration)))
            throw Failure(FailureCase::invalidEntry);
        const std::string line = encodedEntry(entry, options);
        const std::size_t separatorBytes = index > 0 ? separator.size() : 0;
        if (result.data.size() + line.size() + separatorBytes + trailer.size() > maximumFileBytes)
            throw Failure(FailureCase::tooLarge);
        if (index > 0) result.data += separator;
        result.data += line;
    }
    result.data += trailer;
    result.count = static_cast<std::int64_t>(entries.size());
    return result;
}

std::string previewText(std::string_view data) {
    if (VarekAICore::isValidUTF8(data)) return std::string(data);
    std::string text;
    text.reserve(data.size());
    VarekAICore::forEachScalar(
        data, [&text](char32_t scalar) { VarekAICore::appendScalar(text, scalar); });
    return text;
}

}  // namespace OmbryLibrary::HistoryExport
