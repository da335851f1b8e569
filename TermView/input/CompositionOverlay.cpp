/*
 * Turns one preedit update into a measured, placed and formatted text box. configure rebuilds the
 * box from its arguments: it measures the text in the system's fixed-pitch font, derives a size
 * from the anchor cell and the bounds, fits the rectangle into the bounds, then rewrites the
 * document and scrolls to the caret. The insets and the zero document margin set in the
 * constructor enter that measurement, so they must change together with it.
 */
#include "TermView/input/CompositionOverlay.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <algorithm>
#include <cmath>

namespace TermView {
namespace {

constexpr QChar bullet{0x2022};

// Per axis: at the anchor's start, moved back as far as needed to stay inside the bounds,
// never before their start.
double placed(double boundsMin, double boundsMax, double size, double anchorMin) {
    // With bounds 0 to 100 and size 30, an anchor at 90 gives 70 and one at -5 gives 0. A size of
    // 120 also gives 0, because the first max keeps the far-edge limit from falling below the
    // start.
    return std::min(std::max(boundsMin, boundsMax - size), std::max(boundsMin, anchorMin));
}

}  // namespace

CompositionOverlay::CompositionOverlay(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without scroll bars, text beyond the height cap is brought into view by ensureCursorVisible
    // in configure.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(0);
    setContentsMargins(static_cast<int>(horizontalInset), static_cast<int>(verticalInset),
                       static_cast<int>(horizontalInset), static_cast<int>(verticalInset));
    setAutoFillBackground(true);
    setAccessibleName(label);
    // A child widget that is not hidden explicitly appears with its parent.
    hide();
}

void CompositionOverlay::clearAndHide() {
    clear();
    hide();
}

void CompositionOverlay::configure(const QString& text, TextRange selection, bool concealed,
                                   double fontSize, const QRectF& anchor, const QRectF& bounds) {
    // Hides without touching the document or concealed_; clearAndHide also drops the text.
    if (text.isEmpty() || bounds.width() <= 0 || bounds.height() <= 0) {
        hide();
        return;
    }
    concealed_ = concealed;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(fontSize);
    // One bullet per UTF-16 unit keeps the length equal to the text's, so the selection's offsets
    // fit either string.
    const QString shown = concealed ? QString(text.size(), bullet) : text;
    setAccessibleName(concealed ? concealedLabel : label);

    const QFontMetricsF metrics(font);
    // An advance of 40.2 gives 41 + 8 = 49; less the two insets of 3 that leaves 43, so the line
    // still fits unwrapped.
    const double textWidth =
        std::min(std::ceil(metrics.horizontalAdvance(shown)) + 8, bounds.width());
    const double width =
        std::max(1.0, std::min(std::max(anchor.width(), textWidth), bounds.width()));
    const double innerWidth = std::max(width - 2 * horizontalInset, 1.0);
    const double textHeight =
        metrics.boundingRect(QRectF(0, 0, innerWidth, 1000000), Qt::TextWrapAnywhere, shown)
            .height() +
        4;
    // For a 16-high anchor the text may grow the box to 64, and one short line never makes it
    // lower than the cell; the bounds' height overrides both.
    const double height =
        std::max(1.0, std::min(bounds.height(),
                               std::max(anchor.height(),
                                        std::min(anchor.height() * maximumCellsHigh, textHeight))));
    const double x = placed(bounds.left(), bounds.right(), width, anchor.left());
    const double y = placed(bounds.top(), bounds.bottom(), height, anchor.top());
    // Rounds outwards to whole pixels, so no fractional edge is cut off.
    setGeometry(QRectF(x, y, width, height).toAlignedRect());

    setFont(font);
    clear();
    QTextCharFormat plain;
    plain.setFont(font);
    plain.setForeground(palette().text());
    plain.setFontUnderline(true);
    QTextCursor cursor(document());
    cursor.insertText(shown, plain);
    if (selection.length > 0 && selection.location >= 0 && selection.location < shown.size()) {
        QTextCharFormat selected = plain;
        selected.setBackground(palette().highlight());
        selected.setForeground(palette().highlightedText());
        cursor.setPosition(static_cast<int>(selection.location));
        cursor.setPosition(static_cast<int>(std::min<std::int64_t>(
                               selection.location + selection.length, shown.size())),
                           QTextCursor::KeepAnchor);
        cursor.setCharFormat(selected);
    }
    // Collapses the cursor, so the highlight comes from the character format alone; the clamp
    // covers a location outside the text.
    cursor.setPosition(
        static_cast<int>(std::clamp<std::int64_t>(selection.location, 0, shown.size())));
    setTextCursor(cursor);
    ensureCursorVisible();
    show();
    raise();
}

}  // namespace TermView
