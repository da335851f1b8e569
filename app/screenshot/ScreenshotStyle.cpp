// The styled screenshot: canvas, gradient, shadow, card, title bar and outline; and its PNG.
// Sizes follow a bottom-left origin in the style's own terms; Qt's origin is the top left, so
// the title bar lies at the card's top and the shadow falls downwards.
#include "app/screenshot/ScreenshotStyle.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/screenshot/ScreenshotTexts.h"

namespace Ombry {
namespace {

// Turns a captured image into a decorated card and encodes it as PNG. Lengths here are in points
// and are multiplied by a scale of at least 1 to give pixels. render() takes its layout from
// ScreenshotStyleMetrics::of() and paints from back to front: gradient, shadow, card with image
// and title bar, then outline. The shadow comes from box blurs over a reduced mask of the card.
// The PNG functions work on any finished image, and the remaining functions translate enum values
// to names and back.
constexpr double titleBarPoints = 28;
constexpr double cornerRadiusPoints = 10;
constexpr double backgroundMarginPoints = 56;
constexpr double shadowMarginPoints = 36;
constexpr double shadowOffsetPoints = 12;
constexpr double shadowBlurPoints = 32;
constexpr double shadowAlpha = 0.5;
// Added to each colour channel of the fill, on a scale from 0 to 1, so the bar is slightly lighter
// than the content.
constexpr double titleBarLift = 0.06;
constexpr double separatorAlpha = 0.07;
constexpr double outlineAlpha = 0.12;
constexpr double buttonDiameterPoints = 12;
// Measured from the card's left edge. With a diameter of 12 the gaps are 8 points, and the last
// button ends at 66, which leaves 18 points before the earliest title position of 84.
constexpr std::array<double, 3> buttonCentrePoints{20, 40, 60};
constexpr std::array<QRgb, 3> buttonColours{qRgb(255, 95, 87), qRgb(254, 188, 46),
                                            qRgb(40, 200, 64)};
constexpr double titleFontPoints = 13;
constexpr double titleLeftPoints = 84;
constexpr double titleBaselineDrop = 4.5;
constexpr double titleAlpha = 0.55;
// Fills below this luminance get a white title, others a black one.
constexpr double darkLuminance = 0.5;
// The shadow is blurred at this fraction of the canvas's size.
constexpr int shadowDownscale = 4;
// Passes of the box blur that stands in for a Gaussian shadow blur.
constexpr int blurPasses = 3;
// One inch in metres, for the PNG's dots per metre.
constexpr double metresPerInch = 0.0254;
// At scale 1 one pixel is one point, so the PNG is marked as 72 dots per inch.
constexpr double pointsPerInch = 72;

// The first colour lies at the canvas's top left corner and the second at its bottom right.
struct Gradient {
    QColor first;
    QColor second;
};

// An empty result is how render() learns that there is no background to paint.
std::optional<Gradient> gradientOf(ScreenshotStyle::Background background) {
    switch (background) {
        case ScreenshotStyle::Background::none:
            return std::nullopt;
        case ScreenshotStyle::Background::ocean:
            return Gradient{{79, 140, 255}, {31, 47, 140}};
        case ScreenshotStyle::Background::sunset:
            return Gradient{{255, 154, 107}, {192, 61, 122}};
        case ScreenshotStyle::Background::graphite:
            return Gradient{{90, 97, 107}, {30, 33, 39}};
        case ScreenshotStyle::Background::forest:
            return Gradient{{95, 201, 142}, {27, 94, 90}};
    }
    return std::nullopt;
}

// Halves away from zero.
int roundedPixels(double value) {
    return static_cast<int>(std::round(value));
}

// One box pass of the given radius over the alpha values, along rows (stride 1) or columns.
void boxPass(std::vector<float>& values, int width, int height, int radius, bool alongRows) {
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    std::vector<float> line(static_cast<std::size_t>(length));
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> float& {
            return alongRows ? values[static_cast<std::size_t>(l) * width + i]
                             : values[static_cast<std::size_t>(i) * width + l];
        };
        // The line is copied first because at(i) is overwritten below while its old value is still
        // needed when it leaves the window.
        for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = at(i);
        float sum = 0;
        // Sums the window around index 0. From there the sum slides by one value in and one out,
        // so the cost per pixel does not grow with the radius.
        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < length) sum += line[static_cast<std::size_t>(i)];
        for (int i = 0; i < length; ++i) {
            at(i) = sum * scale;
            // Prepares the sum for index i + 1, after the value for i has been written.
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0) sum -= line[static_cast<std::size_t>(leaving)];
            if (entering < length) sum += line[static_cast<std::size_t>(entering)];
        }
    }
}

// The shape's alpha blurred by three box passes whose combined spread matches a Gaussian of
// half the blur as its standard deviation.
QImage blurredShadow(const QImage& shape, double blur) {
    const int width = shape.width(), height = shape.height();
    std::vector<float> alpha(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // Reading rows as QRgb requires a 32-bit ARGB image, which is what render() passes.
        const auto* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[static_cast<std::size_t>(y) * width + x] = static_cast<float>(qAlpha(row[x]));
    }
    const double sigma = blur / 2;
    // A box of width 2r + 1 has variance ((2r + 1)² - 1) / 12, and the variances of successive
    // passes add up; this solves for r. At scale 1 the reduced blur is 8, so sigma is 4, the root
    // of 65 is about 8.06, and r is 3.53, rounded to 4.
    const int radius = std::max(
        0, roundedPixels((std::sqrt(12.0 * sigma * sigma / blurPasses + 1.0) - 1.0) / 2.0));
    if (radius > 0) {
        for (int pass = 0; pass < blurPasses; ++pass) {
            // A square box blur splits into rows and columns, so two cheap line passes do the work
            // of one pass over the area.
            boxPass(alpha, width, height, radius, true);
            boxPass(alpha, width, height, radius, false);
        }
    }
    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Full coverage of 255 becomes 128 at half strength. The clamp keeps rounding drift in
            // the running sums inside the byte range.
            const int a = std::clamp(
                roundedPixels(alpha[static_cast<std::size_t>(y) * width + x] * shadowAlpha), 0,
                255);
            // Black has zero in its colour channels, so the pixel is valid in the premultiplied
            // format at any alpha.
            row[x] = qRgba(0, 0, 0, a);
        }
    }
    return shadow;
}

}  // namespace

// saveStyle() writes these names to the settings, so renaming one makes values stored earlier
// unreadable.
std::string_view ScreenshotStyle::rawValue(Background background) {
    switch (background) {
        case Background::none:
            return "none";
        case Background::ocean:
            return "ocean";
        case Background::sunset:
            return "sunset";
        case Background::graphite:
            return "graphite";
        case Background::forest:
            return "forest";
    }
    return "none";
}

// Searches by rawValue(), so both directions share one table. The match is exact, and "Ocean"
// finds nothing.
std::optional<ScreenshotStyle::Background> ScreenshotStyle::backgroundNamed(std::string_view name) {
    for (const Background background : backgrounds)
        if (rawValue(background) == name) return background;
    return std::nullopt;
}

// A scale below 1 counts as 1. A background's margin takes the place of the shadow's and is not
// added to it: at scale 2, a framed style with a background gets a title bar of 56, a radius of 20
// and a margin of 112 pixels.
ScreenshotStyleMetrics ScreenshotStyleMetrics::of(const ScreenshotStyle& style, double scale) {
    const double f = std::max(scale, 1.0);
    const bool background = style.background != ScreenshotStyle::Background::none;
    ScreenshotStyleMetrics metrics;
    metrics.titleBar = style.frame ? roundedPixels(titleBarPoints * f) : 0;
    metrics.cornerRadius = style.frame || background ? cornerRadiusPoints * f : 0;
    metrics.margin = background     ? roundedPixels(backgroundMarginPoints * f)
                     : style.shadow ? roundedPixels(shadowMarginPoints * f)
                                    : 0;
    return metrics;
}

// The canvas grows by the margin on each side and by the title bar: an 800 by 600 image at scale
// 2, with frame and background, gives 1024 by 880.
std::optional<QImage> ScreenshotStyle::render(const QImage& image, const QString& titleText,
                                              double scale, const QColor& fill) const {
    const auto gradient = gradientOf(background);
    // With nothing to add the image returns unchanged. This comes before the null test, so a null
    // image then comes back as a null image and not as an empty optional.
    if (!frame && !shadow && !gradient) return image;
    if (image.isNull()) return std::nullopt;
    const double f = std::max(scale, 1.0);
    const auto metrics = ScreenshotStyleMetrics::of(*this, scale);
    const int w = image.width(), h = image.height();
    const int t = metrics.titleBar, m = metrics.margin;
    QImage canvas(w + 2 * m, h + t + 2 * m, QImage::Format_ARGB32_Premultiplied);
    // QImage is null when its size is invalid or its memory cannot be allocated.
    if (canvas.isNull()) return std::nullopt;
    // A new QImage holds uninitialised pixels, and margins without a gradient are not painted over
    // completely.
    canvas.fill(Qt::transparent);

    const QRectF card(m, m, w, h + t);
    QPainterPath cardPath;
    cardPath.setFillRule(Qt::WindingFill);
    cardPath.addRoundedRect(card, metrics.cornerRadius, metrics.cornerRadius);

    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    if (gradient) {
        QLinearGradient fillGradient(QPointF(0, 0), QPointF(canvas.width(), canvas.height()));
        fillGradient.setColorAt(0, gradient->first);
        fillGradient.setColorAt(1, gradient->second);
        fillGradient.setSpread(QGradient::PadSpread);
        painter.fillRect(canvas.rect(), fillGradient);
    }
    if (shadow) {
        // The shadow is blurred at a fraction of the canvas's size and drawn scaled up: a blur
        // keeps no detail that the full size would show.
        QImage shape((canvas.width() + shadowDownscale - 1) / shadowDownscale,
                     (canvas.height() + shadowDownscale - 1) / shadowDownscale,
                     QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        {
            // The inner block ends this painter before blurredShadow() reads the shape.
            QPainter shapePainter(&shape);
            shapePainter.setRenderHint(QPainter::Antialiasing);
            // Lets the full-size card path be drawn in its own coordinates on the reduced image.
            shapePainter.scale(1.0 / shadowDownscale, 1.0 / shadowDownscale);
            shapePainter.fillPath(cardPath.translated(0, shadowOffsetPoints * f), Qt::black);
        }
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The reduced size was rounded up, so the target covers the whole canvas: a width of 1025
        // gives 257, drawn 1028 wide. The blur is divided by the same factor because it is applied
        // at the reduced size.
        painter.drawImage(
            QRectF(0, 0, shape.width() * shadowDownscale, shape.height() * shadowDownscale),
            blurredShadow(shape, shadowBlurPoints * f / shadowDownscale));
        // Also drops the smooth scaling hint, which was meant for the enlarged shadow alone.
        painter.restore();
        painter.fillPath(cardPath, fill);
    }

    painter.save();
    // Keeps the square corners of the image and title bar inside the rounded card.
    painter.setClipPath(cardPath);
    // Shows through wherever the captured image has transparent pixels.
    painter.fillRect(card, fill);
    painter.drawImage(QRectF(m, m + t, w, h), image);
    if (frame) {
        const QRectF bar(m, m, w, t);
        // Capped at 1 because fromRgbF() accepts no more: a channel of 0.98 would otherwise reach
        // 1.04.
        painter.fillRect(bar, QColor::fromRgbF(std::min(fill.redF() + titleBarLift, 1.0),
                                               std::min(fill.greenF() + titleBarLift, 1.0),
                                               std::min(fill.blueF() + titleBarLift, 1.0)));
        // Half a point, but at least one pixel: 1 at scales 1 and 2, and 1.5 at scale 3.
        const double separator = std::max(0.5 * f, 1.0);
        painter.fillRect(QRectF(bar.left(), bar.bottom() - separator, w, separator),
                         QColor::fromRgbF(1, 1, 1, separatorAlpha));
        const double diameter = buttonDiameterPoints * f;
        for (std::size_t i = 0; i < buttonColours.size(); ++i) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgb(buttonColours[i]));
            painter.drawEllipse(QPointF(bar.left() + buttonCentrePoints[i] * f, bar.center().y()),
                                diameter / 2, diameter / 2);
        }
        if (!titleText.isEmpty()) {
            // Weighs the channels by perceived brightness, using the fill and not the lightened
            // bar. A grey of 0.1 gives 0.1 and a white title.
            const double luminance =
                0.299 * fill.redF() + 0.587 * fill.greenF() + 0.114 * fill.blueF();
            painter.setPen(luminance < darkLuminance ? QColor::fromRgbF(1, 1, 1, titleAlpha)
                                                     : QColor::fromRgbF(0, 0, 0, titleAlpha));
            QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
            // The canvas has no resolution of its own: its points are pixels.
            font.setPixelSize(std::max(1, roundedPixels(titleFontPoints * f)));
            painter.setFont(font);
            const double lineWidth = QFontMetricsF(font).horizontalAdvance(titleText);
            // Centred unless that would run into the buttons: on a 400 pixel card at scale 1, a
            // title 300 wide would start at 50 and is moved to 84. A title too long for the rest
            // is cut by the clip.
            const double x =
                std::max(bar.left() + titleLeftPoints * f, bar.center().x() - lineWidth / 2);
            // drawText() places the baseline at this point, so it is lowered from the bar's middle
            // to make the letters look centred.
            painter.drawText(QPointF(x, bar.center().y() + titleBaselineDrop * f), titleText);
        }
    }
    // The clip must go before the outline is drawn, since half of the stroke's width lies outside
    // the card path.
    painter.restore();

    // A style with a shadow alone gets no outline; its corners are square as well, because the
    // radius depends on the same two conditions.
    if (frame || gradient) {
        QPen outline(QColor::fromRgbF(1, 1, 1, outlineAlpha));
        outline.setWidthF(std::max(0.5 * f, 1.0));
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(cardPath);
    }
    // The painter is still bound to the canvas and has to finish before the canvas is handed out.
    painter.end();
    return canvas;
}

std::optional<QByteArray> screenshotPNGData(const QImage& image, double scale) {
    if (image.isNull()) return std::nullopt;
    // Setting the resolution detaches this copy, so the caller's image keeps its own.
    QImage stamped = image;
    // 72 / 0.0254 gives 2835 dots per metre at scale 1, and 5669 at scale 2.
    const int dotsPerMetre = roundedPixels(pointsPerInch * std::max(scale, 1.0) / metresPerInch);
    stamped.setDotsPerMeterX(dotsPerMetre);
    stamped.setDotsPerMeterY(dotsPerMetre);
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    // The format is named because a buffer has no file extension to derive it from.
    QImageWriter writer(&buffer, "png");
    if (!writer.write(stamped)) return std::nullopt;
    return data;
}

std::optional<QByteArray> plainPNGData(const QImage& image) {
    // Qt's writer always records a resolution: the encoded pHYs chunk is left out afterwards.
    const auto encoded = screenshotPNGData(image, 1);
    if (!encoded) return std::nullopt;
    // A chunk frames its data with 4 bytes of length, 4 of type and 4 of checksum.
    constexpr qsizetype signatureBytes = 8, chunkFrameBytes = 12;
    QByteArray plain = encoded->left(signatureBytes);
    // Copies chunk by chunk. The first, IHDR, has 13 bytes of data, so it spans 25 bytes and the
    // next one starts at 33.
    for (qsizetype at = signatureBytes; at + chunkFrameBytes <= encoded->size();) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(encoded->constData() + at);
        // PNG lengths are big-endian, and assembling them byte by byte works on any host.
        const qsizetype length = (qsizetype{bytes[0]} << 24) | (qsizetype{bytes[1]} << 16) |
                                 (qsizetype{bytes[2]} << 8) | qsizetype{bytes[3]};
        const qsizetype chunk = length + chunkFrameBytes;
        // A length reaching past the end means the data cannot be walked, so no partial file is
        // returned.
        if (length < 0 || at + chunk > encoded->size()) return std::nullopt;
        // Each chunk carries its own checksum, so leaving one out whole does not invalidate the
        // others.
        if (encoded->mid(at + 4, 4) != "pHYs") plain += encoded->mid(at, chunk);
        at += chunk;
    }
    return plain;
}

std::string_view rawValue(ScreenshotTextFormat format) {
    switch (format) {
        case ScreenshotTextFormat::plain:
            return "plain";
        case ScreenshotTextFormat::markdown:
            return "markdown";
        case ScreenshotTextFormat::html:
            return "html";
    }
    return "plain";
}

// Exact match against rawValue(); an unknown name gives an empty result and leaves the fallback to
// the caller.
std::optional<ScreenshotTextFormat> screenshotTextFormatNamed(std::string_view name) {
    for (const ScreenshotTextFormat format : screenshotTextFormats)
        if (rawValue(format) == name) return format;
    return std::nullopt;
}

// Text for the user, as in the toast of copyText(). It differs from rawValue(), so it must not
// serve as an identifier.
QString displayName(ScreenshotTextFormat format) {
    switch (format) {
        case ScreenshotTextFormat::plain:
            return screenshotText("Plain Text");
        case ScreenshotTextFormat::markdown:
            return QStringLiteral("Markdown");
        case ScreenshotTextFormat::html:
            return screenshotText("Rich Text (HTML)");
    }
    return {};
}

}  // namespace Ombry
