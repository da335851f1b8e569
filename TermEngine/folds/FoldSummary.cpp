// Summary texts of folded blocks: counts with the locale's grouping, durations, the label and its
// failure range.
#include "TermEngine/folds/FoldSummary.h"

#include <fmt/format.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>
#include <memory>

namespace TermEngine::FoldSummary {
namespace {

// Number formats per locale and fraction digits, made once per thread (ICU formatters are not
// thread-safe to share and are costly to create).
const icu::NumberFormat* numberFormat(std::string_view locale, int fractionDigits) {
    thread_local std::map<std::pair<std::string, int>, std::unique_ptr<icu::NumberFormat>> formats;
    // An empty locale is cached under its empty name, so a thread keeps the default locale it
    // found on first use.
    auto key = std::pair{std::string(locale), fractionDigits};
    auto found = formats.find(key);
    if (found != formats.end()) return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale =
        locale.empty() ? icu::Locale::getDefault() : icu::Locale(key.first.c_str());
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icuLocale, status));
    // A failed creation is cached as null too: it is not retried, and formatNumber falls back to
    // plain digits without grouping.
    if (U_FAILURE(status) || !format) format.reset();
    if (format) {
        format->setMinimumFractionDigits(fractionDigits);
        format->setMaximumFractionDigits(fractionDigits);
        // ICU's default rounds ties to the even digit; this rounds them away from zero.
        format->setRoundingMode(icu::NumberFormat::kRoundHalfUp);
    }
    return formats.emplace(std::move(key), std::move(format)).first->second.get();
}

std::string formatNumber(double value, std::string_view locale, int fractionDigits) {
    const icu::NumberFormat* format = numberFormat(locale, fractionDigits);
    if (format == nullptr) return fmt::format("{:.{}f}", value, fractionDigits);
    icu::UnicodeString text;
    format->format(value, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::string fill(std::string_view pattern, std::string_view argument) {
    std::string text(pattern);
    // Only the first placeholder is replaced, and a pattern without one comes back unchanged.
    const auto at = text.find("%@");
    if (at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

std::int64_t scalarCount(std::string_view text) {
    std::int64_t count = 0;
    for (const char c : text) {
        // Counts the bytes that are not UTF-8 continuation bytes, one per scalar: "▸ 1" has five
        // bytes but counts as 3.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace

std::string countText(std::int64_t lines, std::string_view locale, const Templates& templates) {
    return fill(lines == 1 ? templates.line : templates.lines,
                formatNumber(static_cast<double>(lines), locale, 0));
}

std::string durationText(double seconds, std::string_view locale) {
    const double d = std::isnan(seconds) || seconds < 0 ? 0 : seconds;
    if (d < 60) {
        // Rounding comes before the comparison, so 59.96 becomes "1 min 00 s" and not "60.0 s".
        const double r = std::round(d * 10) / 10;
        if (r >= 60) return "1 min 00 s";
        return formatNumber(r, locale, 1) + " s";
    }
    // Rounding to whole seconds before splitting lets 3599.6 become "1 h 00 min". From an hour up
    // the leftover seconds are cut off: 3659 also gives "1 h 00 min".
    const auto s = static_cast<std::int64_t>(std::round(d));
    if (s > 3599) return fmt::format("{} h {:02} min", s / 3600, (s % 3600) / 60);
    return fmt::format("{} min {:02} s", s / 60, s % 60);
}

Label label(std::int64_t lines, const std::optional<CommandOutcome>& outcome,
            std::string_view locale, const Templates& templates) {
    const std::string count = countText(lines, locale, templates);
    // An outcome that has neither exit code nor duration is treated like no outcome and gets the
    // folded template around the count.
    if (!outcome || (!outcome->exitCode && !outcome->duration))
        return {"▸ " + fill(templates.folded, count), {}};
    Label result{"▸ " + count, {}};
    if (outcome->exitCode) {
        result.text += " · ";
        // Measured after the separator, so the range covers the exit text alone. In "▸ 1,204 lines
        // · exit 1" it is 16 to 22, with the end exclusive.
        const std::int64_t start = scalarCount(result.text);
        result.text += fill(templates.exit, std::to_string(*outcome->exitCode));
        if (*outcome->exitCode != 0)
            result.failureRange = std::pair{start, scalarCount(result.text)};
    }
    if (outcome->duration) result.text += " · " + durationText(*outcome->duration, locale);
    return result;
}

}  // namespace TermEngine::FoldSummary
