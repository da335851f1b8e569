// The notification preview: cleaning, the finished command's status and duration, and the titles.
#include "OmbryLibrary/policy/NotificationPrivacy.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "ai-core/base/UnicodeText.h"
#include "privacy/redaction/Redactor.h"

namespace OmbryLibrary::NotificationPrivacy {
namespace {

// C0 and C1 controls, the embedding and override marks and the isolates. U+200E, U+200F and
// U+061C stay: they change no order by themselves.
bool isDropped(char32_t scalar) {
    return scalar <= 0x1F || (scalar >= 0x7F && scalar <= 0x9F) ||
           (scalar >= 0x202A && scalar <= 0x202E) || (scalar >= 0x2066 && scalar <= 0x2069);
}

// Whether the text names the source already, as the host alone, "host: …", "host …" or
// "user@host…" (an ssh pane's own title): then it is not named twice.
bool namesSource(std::string_view text, std::string_view source) {
    const auto endsName = [&](std::size_t end) {
        return end == text.size() || text[end] == ':' || text[end] == ' ';
    };
    if (text.starts_with(source) && endsName(source.size())) return true;
    for (auto at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1))
        if (text.substr(at + 1).starts_with(source) && endsName(at + 1 + source.size())) return true;
    return false;
}

std::string withSource(const std::optional<std::string>& source, std::string text) {
    if (!source || source->empty() || namesSource(text, *source)) return text;
    return *source + ": " + text;
}

}  // namespace

std::string cleaned(std::string_view text) {
    const std::string redacted = TermPrivacy::Redactor::redactedPreview(text);
    std::string kept;
    kept.reserve(redacted.size());
    VarekAICore::forEachScalar(redacted, [&](char32_t scalar) {
        if (!isDropped(scalar)) VarekAICore::appendScalar(kept, scalar);
    });
    const auto boundaries = VarekAICore::graphemeBoundaries(kept);
    if (boundaries.size() > maximumCharacters + 1) kept.resize(boundaries[maximumCharacters]);
    return kept;
}

std::string status(std::optional<std::int32_t> exitCode) {
    if (!exitCode) return "finished";
    if (*exitCode == 0) return "succeeded";
    return fmt::format("failed (exit {})", *exitCode);
}

std::string duration(double elapsed) {
    std::int64_t seconds = 0;
    if (std::isfinite(elapsed)) {
        // std::round rounds halves away from zero; the clamp comes first so the cast is exact.
        const double clamped = std::clamp(std::round(elapsed), 0.0, double(maximumSeconds));
        seconds = std::int64_t(clamped);
    }
    if (seconds < 60) return fmt::format("{} s", seconds);
    if (seconds < 3600) return fmt::format("{} min {} s", seconds / 60, seconds % 60);
    return fmt::format("{} h {} min", seconds / 3600, seconds % 3600 / 60);
}

std::optional<Preview> preview(const Event& event, bool suppressed, bool showContent,
                               const std::optional<std::string>& source,
                               std::string_view fallbackTitle) {
    if (suppressed) return std::nullopt;
    if (const auto* program = std::get_if<ProgramNotification>(&event)) {
        if (!showContent) return Preview{std::string(productTitle), std::string(hiddenProgramBody)};
        const std::string title =
            program->title.empty() ? std::string(fallbackTitle) : program->title;
        return Preview{cleaned(withSource(source, title)), cleaned(program->body)};
    }
    const auto& finished = std::get<CommandFinished>(event);
    Preview shown{std::string(productTitle),
                  "Command " + status(finished.exitCode) + " after " + duration(finished.elapsed)};
    if (showContent && !finished.command.empty() &&
        !VarekAICore::startsWithWhitespace(finished.command)) {
        shown.title = cleaned(finished.command);
        if (source) shown.title = cleaned(withSource(source, shown.title));
    }
    return shown;
}

}  // namespace OmbryLibrary::NotificationPrivacy
