/*
 * Finds the single line-ending style of a text and converts between that style and line feeds. A
 * caller first asks styleOf, then passes the style it got to forView and later to forFile; the
 * conversions do not check the text themselves.
 */
#include "app/editor/EditorLineEndings.h"

namespace Ombry::EditorLineEndings {

namespace {

constexpr char16_t lineSeparator = 0x2028;
constexpr char16_t paragraphSeparator = 0x2029;

QString breakOf(Style style) {
    switch (style) {
        case Style::lf:
            return QStringLiteral("\n");
        case Style::crlf:
            return QStringLiteral("\r\n");
        case Style::cr:
            return QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

}  // namespace

std::optional<Style> styleOf(const QString& text) {
    std::optional<Style> found;
    const qsizetype size = text.size();
    for (qsizetype index = 0; index < size; ++index) {
        const char16_t unit = text[index].unicode();
        if (unit == lineSeparator || unit == paragraphSeparator) return std::nullopt;
        std::optional<Style> here;
        if (unit == u'\n') {
            here = Style::lf;
        } else if (unit == u'\r') {
            // CRLF is taken as one break: the index skips its line feed, which would otherwise
            // count as LF and make every CRLF text look mixed.
            here = index + 1 < size && text[index + 1] == u'\n' ? Style::crlf : Style::cr;
            if (here == Style::crlf) ++index;
        }
        if (!here) continue;
        // "a\r\nb\n" gives CRLF, then LF, and so no style.
        if (found && *found != *here) return std::nullopt;
        found = here;
    }
    return found.value_or(Style::lf);
}

QString forView(const QString& text, Style style) {
    if (style == Style::lf) return text;
    QString result = text;
    return result.replace(breakOf(style), QStringLiteral("\n"));
}

QString forFile(const QString& rawViewText, Style style) {
    QString result = rawViewText;
    // Both kinds of break become U+2029 first. Replacing them one after the other with CRLF could
    // expand the line feeds just inserted a second time, giving "\r\r\n".
    result.replace(QChar(u'\n'), QChar(paragraphSeparator));
    return result.replace(QChar(paragraphSeparator), breakOf(style));
}

}  // namespace Ombry::EditorLineEndings
