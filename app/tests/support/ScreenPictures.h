// What the X server shows of a widget, and keeping it as a picture for a person to look at.
#pragma once

#include <QDir>
#include <QImage>
#include <QPoint>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <string_view>

namespace Ombry::Testing {

// The screen's pixels under the widget, not a fresh offscreen render.
inline QImage onScreen(QWidget* widget) {
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()
        ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Saves the image as NAME.png in the test pictures folder.
inline void keepPicture(const QImage& image, std::string_view name) {
    QDir().mkpath(OMBRY_TEST_PICTURES);
    image.save(QString::fromUtf8(OMBRY_TEST_PICTURES) + QStringLiteral("/") +
               QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + ".png");
}

}  // namespace Ombry::Testing
