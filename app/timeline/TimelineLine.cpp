// One display line of a history text.
#include "app/timeline/TimelineLine.h"

namespace Ombry {

QString TimelineLine::of(std::string_view text) {
    QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const bool cut = line.size() > longest;
    // The cut counts UTF-16 units: a high surrogate at index 399 would lose its partner, so 399
    // units are kept instead of 400, and the ellipsis makes it 401 at most.
    if (cut) line.truncate(line.at(longest - 1).isHighSurrogate() ? longest - 1 : longest);
    for (QChar& character : line) {
        const char16_t code = character.unicode();
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029)
            character = QLatin1Char(' ');
    }
    if (cut) line += QChar(0x2026);
    return line;
}

}  // namespace Ombry
