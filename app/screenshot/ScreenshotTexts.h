// Texts of screenshot mode, its bar and its exports, looked up in the "ScreenshotReview" table
// with the English text as key and default.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace Ombry {

inline QString screenshotText(const char* english) {
    return QCoreApplication::translate("ScreenshotReview", english);
}

}  // namespace Ombry
