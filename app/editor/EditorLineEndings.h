// The editor view holds lines, not line terminators: its document splits blocks at CR, CRLF,
// U+2028 and U+2029 alike. The window records the file's one line-ending style at open, shows
// the text with line feeds and puts the style back on save. A text the view cannot hold exactly
// (mixed endings, U+2028 or U+2029) opens read-only.
#pragma once

#include <QString>
#include <optional>

namespace Ombry::EditorLineEndings {

enum class Style { lf, crlf, cr };

// The one style of the text (LF when it has no line break), or nothing when the view cannot
// hold the text exactly.
std::optional<Style> styleOf(const QString& text);
// The text with its line breaks as line feeds, for the view.
QString forView(const QString& text, Style style);
// The view's raw text (blocks end in U+2029) with the file's line breaks again.
QString forFile(const QString& rawViewText, Style style);

}  // namespace Ombry::EditorLineEndings
