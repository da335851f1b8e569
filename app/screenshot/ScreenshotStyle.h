// The look of an exported screenshot: an optional window frame with a title bar and its three
// buttons, an optional shadow, and an optional gradient background; and the PNG encoding that
// records the backing scale as the image's resolution.
//
// Invariants: a style with frame, shadow and background all off renders the captured image
// unchanged; every other style renders onto a canvas of (W + 2M) x (H + T + 2M) pixels.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Ombry {

struct ScreenshotStyle {
    enum class Background { none = 0, ocean = 1, sunset = 2, graphite = 3, forest = 4 };
    static constexpr std::array<Background, 5> backgrounds{Background::none, Background::ocean,
                                                           Background::sunset, Background::graphite,
                                                           Background::forest};
    static constexpr const char* defaultTitle = "Ombry";

    bool frame = true;
    bool shadow = true;
    Background background = Background::none;
    std::string title = defaultTitle;

    friend bool operator==(const ScreenshotStyle&, const ScreenshotStyle&) = default;

    // "none", "ocean", "sunset", "graphite", "forest".
    static std::string_view rawValue(Background background);
    static std::optional<Background> backgroundNamed(std::string_view name);

    // The captured image framed, shadowed and laid on the background as this style says; the
    // image itself when all three are off; none when the canvas cannot be made. `fill` is the
    // terminal's default background colour.
    std::optional<QImage> render(const QImage& image, const QString& title, double scale,
                                 const QColor& fill) const;
};

// Pixel sizes of a styled image at a backing scale.
struct ScreenshotStyleMetrics {
    int titleBar = 0;
    double cornerRadius = 0;
    int margin = 0;
    static ScreenshotStyleMetrics of(const ScreenshotStyle& style, double scale);
};

// The image as PNG with its resolution recorded as 72 x max(scale, 1) dots per inch; none when
// it cannot be encoded.
std::optional<QByteArray> screenshotPNGData(const QImage& image, double scale);

// The image as PNG without any resolution chunk; none when it cannot be encoded.
std::optional<QByteArray> plainPNGData(const QImage& image);

// How a captured text is copied.
enum class ScreenshotTextFormat { plain, markdown, html };
inline constexpr std::array<ScreenshotTextFormat, 3> screenshotTextFormats{
    ScreenshotTextFormat::plain, ScreenshotTextFormat::markdown, ScreenshotTextFormat::html};
std::string_view rawValue(ScreenshotTextFormat format);
std::optional<ScreenshotTextFormat> screenshotTextFormatNamed(std::string_view name);
// "Plain Text", "Markdown", "Rich Text (HTML)".
QString displayName(ScreenshotTextFormat format);

}  // namespace Ombry
