// The drop-zone overlay's drawing.
#include "app/arrange/DropZoneOverlay.h"

#include <QPainter>
#include <QPainterPath>


namespace Ombry {
namespace {

// Paints up to three layers in a fixed order: the placeholder, the preview over it and the label
// pill on top. A layer whose optional field is empty is skipped. labelPill() works out the plate
// and paintEvent() writes the text into it, so both must use the same font and padding or the text
// no longer fits.
constexpr double lineWidth = 2;
constexpr double pillPaddingX = 10;
constexpr double pillPaddingY = 5;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

QFont labelFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

DropZoneOverlay::DropZoneOverlay(bool increaseContrast, QWidget* parent)
    : QWidget(parent), increaseContrast_(increaseContrast) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt paints no background of its own here, so the panes show wherever no shape is drawn.
    setAttribute(Qt::WA_NoSystemBackground);
}

std::optional<QRectF> DropZoneOverlay::labelPill() const {
    if (!preview || !label) return std::nullopt;
    const QRectF inset =
        preview->adjusted(previewInset, previewInset, -previewInset, -previewInset);
    const QSizeF text = QFontMetricsF(labelFont(font())).size(Qt::TextSingleLine, *label);
    // A text of 60 by 15 gives a pill of 80 by 25, centred on the preview.
    return QRectF(inset.center().x() - text.width() / 2 - pillPaddingX,
                  inset.center().y() - text.height() / 2 - pillPaddingY,
                  text.width() + 2 * pillPaddingX, text.height() + 2 * pillPaddingY);
}

void DropZoneOverlay::paintEvent(QPaintEvent*) {
    const bool contrast = increaseContrast_;
    const QColor accent = palette().color(QPalette::Highlight);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (placeholder) {
        QPen pen(withAlpha(Qt::white, contrast ? 0.9 : 0.5), lineWidth);
        // Qt counts dash lengths in pen widths, hence the division: 3 and 2 widths of a 2 wide pen
        // give dashes of 6 and gaps of 4.
        pen.setDashPattern({6 / lineWidth, 4 / lineWidth});
        painter.setPen(pen);
        painter.setBrush(withAlpha(Qt::black, 0.35));
        painter.drawRoundedRect(placeholder->adjusted(placeholderInset, placeholderInset,
                                                      -placeholderInset, -placeholderInset),
                                placeholderRadius, placeholderRadius);
    }
    if (preview) {
        // A refusal changes the colours only; the outline stays where it was.
        const QColor base = refused ? QColor(Qt::gray) : accent;
        painter.setPen(QPen(withAlpha(base, contrast ? 1.0 : 0.85), lineWidth));
        painter.setBrush(withAlpha(base, refused ? 0.25 : 0.22));
        painter.drawRoundedRect(
            preview->adjusted(previewInset, previewInset, -previewInset, -previewInset),
            previewRadius, previewRadius);
    }
    if (auto pill = labelPill()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Qt::black, contrast ? 0.95 : 0.72));
        // Half the height as the radius makes the ends full half circles.
        painter.drawRoundedRect(*pill, pill->height() / 2, pill->height() / 2);
        painter.setFont(labelFont(font()));
        painter.setPen(Qt::white);
        painter.drawText(pill->adjusted(pillPaddingX, pillPaddingY, -pillPaddingX, -pillPaddingY),
                         Qt::AlignLeft | Qt::AlignVCenter, *label);
    }
}

}  // namespace Ombry
