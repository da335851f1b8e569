// The painting half of the shell highlighter: lexes a text view's whole text once and lays the
// span colours over its blocks as layout formats (the document's text and undo history are not
// touched). Plain words keep the view's base grey; commands are also semibold.
#pragma once

#include <QColor>

#include "OmbryLibrary/library/ShellHighlighter.h"

class QPlainTextEdit;

namespace Ombry {

struct ShellHighlightPainter {
    static constexpr int fontPointSize = 13;
    static QColor baseColor();
    static QColor colorOf(OmbryLibrary::ShellHighlighter::Kind kind);
    // Sets the base font and colour, then paints the spans of the current text.
    static void apply(QPlainTextEdit& view);
};

}  // namespace Ombry
