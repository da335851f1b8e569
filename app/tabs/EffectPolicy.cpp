// Title and clipboard rules for program reports.
#include "app/tabs/EffectPolicy.h"

#include <QList>
#include <QString>

namespace Ombry::EffectPolicy {

// Filters what a program reports before the interface uses it: titles are passed, or replaced
// whole, never trimmed, and clipboard writes get a message and a verdict.
std::string safeTitle(const std::string& title) {
    if (title.empty()) return "~";
    if (title.size() > maximumTitleBytes) return "Ombry";
    // Decoded code points are tested, not bytes: "À" is C3 80 in UTF-8, and its second byte would
    // look like a control character.
    for (char32_t c : QString::fromStdString(title).toUcs4()) {
        const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
        const bool bidi = (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) ||
                          c == 0x200e || c == 0x200f || c == 0x061c;
        if (control || bidi) return "Ombry";
    }
    return title;
}

ClipboardDecision clipboardWrite(std::size_t characters, const std::optional<std::string>& host,
                                 bool allowRemote) {
    const std::string count = std::to_string(characters);
    // Without a host the write is local, and allowRemote plays no part.
    if (!host) return {"Copied by the program (" + count + " characters)", false};
    if (allowRemote) return {"Copied by " + *host + " (" + count + " characters)", false};
    return {"Blocked a clipboard write from " + *host + " (Ombry ▸ Allow Remote Hosts to Copy)",
            true};
}

}  // namespace Ombry::EffectPolicy
