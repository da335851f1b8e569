/*
 * Paints the line numbers by walking the text view's blocks from the first one shown until one
 * starts below the ruler. No positions are kept between paints: the view's update requests
 * schedule a repaint, which reads them anew.
 */
#include "app/editor/LineNumberRuler.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include "app/editor/EditorColors.h"
#include "app/editor/EditorTextView.h"

namespace Ombry {

namespace {

QColor numberColor() {
    return QColor::fromRgbF(0.42f, 0.42f, 0.42f);
}

}  // namespace

LineNumberRuler::LineNumberRuler(EditorTextView* textView)
    : QWidget(textView), textView_(textView) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(numberPointSize);
    setFont(font);
    // Scrolling, typing and resizing all reach the text view's viewport as update requests.
    connect(textView, &QPlainTextEdit::updateRequest, this, [this] { redraw(); });
}

void LineNumberRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), EditorColors::background());
    if (!textView_) return;
    painter.setPen(numberColor());
    const QFontMetricsF metrics(font());
    // Block positions are relative to the viewport; this offset turns them into the ruler's
    // coordinates.
    const int viewportTop =
        textView_->viewport()->geometry().top() - textView_->contentsRect().top();
    QTextBlock block = textView_->firstShownBlock();
    while (block.isValid()) {
        const QRectF geometry = textView_->blockGeometry(block);
        if (geometry.top() + viewportTop > height()) break;
        if (block.isVisible()) {
            const QTextLayout* layout = block.layout();
            // A block without laid-out lines has no first row, so one of the font's height stands
            // in.
            const QRectF row =
                layout && layout->lineCount() > 0
                    ? layout->lineAt(0).rect().translated(geometry.topLeft())
                    : QRectF(geometry.left(), geometry.top(), geometry.width(), metrics.height());
            const QString number = QString::number(block.blockNumber() + 1);
            // A number 20 wide starts at 44 - 20 - 8 = 16.
            const double x = thickness - metrics.horizontalAdvance(number) - rightMargin;
            // Centres the number on the row; drawText wants the baseline, hence the ascent added
            // below.
            const double y = row.top() + viewportTop + (row.height() - metrics.height()) * 0.5;
            painter.drawText(QPointF(x, y + metrics.ascent()), number);
        }
        block = block.next();
    }
}

}  // namespace Ombry
