// The clipboard-write decision, the shown title and the source label.
#include "OmbryLibrary/policy/EffectPolicy.h"

#include "ai-core/base/UnicodeText.h"
#include "privacy/redaction/Redactor.h"

namespace OmbryLibrary::EffectPolicy {

// A missing host is settled before the setting is read, so allowRemote has no effect on a local
// program. The character count appears only in the two allowing notices.
ClipboardDecision clipboardDecision(std::int64_t characters, const std::optional<std::string>& host,
                                    bool allowRemote) {
    const std::string count = std::to_string(characters);
    if (!host) return ClipboardDecision::allow("Copied by the program (" + count + " characters)");
    if (allowRemote)
        return ClipboardDecision::allow("Copied by " + *host + " (" + count + " characters)");
    return ClipboardDecision::refuse("Blocked a clipboard write from " + *host +
                                     " (Ombry \u25B8 Allow Remote Hosts to Copy)");
}

// The range 0x2028 to 0x202E takes in both separators and the embedding and override marks; 0x2066
// to 0x2069 are the isolates. Tab and line feed fall under 0x1F and count as unsafe too.
bool isUnsafeTitleScalar(char32_t scalar) {
    return scalar <= 0x1F || (scalar >= 0x7F && scalar <= 0x9F) || scalar == 0x061C ||
           scalar == 0x200E || scalar == 0x200F || (scalar >= 0x2028 && scalar <= 0x202E) ||
           (scalar >= 0x2066 && scalar <= 0x2069);
}

namespace {

// Stops at the first unsafe scalar. Invalid UTF-8 counts as unsafe: what it stands for cannot
// be shown faithfully.
bool holdsUnsafeScalar(std::string_view title) {
    if (!VarekAICore::isValidUTF8(title)) return true;
    std::size_t index = 0;
    // decodeScalar moves index past the scalar it reads, which is what ends this loop.
    while (index < title.size())
        if (isUnsafeTitleScalar(VarekAICore::decodeScalar(title, index))) return true;
    return false;
}

}  // namespace

std::string displayTitle(std::string_view title) {
    if (title.empty()) return std::string(emptyTitle);
    // The limit counts bytes, not characters: 4,096 pass and 4,097 do not. Testing it first keeps
    // the scans below to short titles.
    if (title.size() > maximumTitleBytes) return std::string(productTitle);
    if (holdsUnsafeScalar(title)) return std::string(productTitle);
    if (TermPrivacy::Redactor::containsSecrets(title)) return std::string(productTitle);
    return std::string(title);
}

std::string label(std::string_view text, std::string_view fallback,
                  const std::optional<std::string>& source) {
    // With empty text, fallback "shell" and source "web", the label is "[web] shell".
    const std::string_view body = text.empty() ? fallback : text;
    if (!source) return std::string(body);
    return "[" + *source + "] " + std::string(body);
}

}  // namespace OmbryLibrary::EffectPolicy
