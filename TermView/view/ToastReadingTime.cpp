// The reading time of a toast.
#include "TermView/view/ToastReadingTime.h"

#include <algorithm>

namespace TermView::ToastReadingTime {

int milliseconds(const QString& text) {
    const auto characters = static_cast<long long>(text.trimmed().size());
    // The 5 characters of "14 pt" give 2000 + 5 * 70 = 2350, which is raised to 3000; from 400
    // characters on the result stays 30000.
    const long long reading = noticeMilliseconds + characters * millisecondsPerCharacter;
    return static_cast<int>(
        std::clamp<long long>(reading, shortestMilliseconds, longestMilliseconds));
}

}  // namespace TermView::ToastReadingTime
