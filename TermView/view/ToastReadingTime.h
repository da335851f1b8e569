// How long a pane's toast stays: the time to notice it and to read it at an unhurried pace, so a
// sentence of several lines stays as long as it takes to read (a short note such as "14 pt"
// still goes quickly).
#pragma once

#include <QString>

namespace TermView::ToastReadingTime {

// Finding the toast and starting to read it.
inline constexpr int noticeMilliseconds = 2000;
// About 170 words a minute.
inline constexpr int millisecondsPerCharacter = 70;
inline constexpr int shortestMilliseconds = 3000;
inline constexpr int longestMilliseconds = 30000;

int milliseconds(const QString& text);

}  // namespace TermView::ToastReadingTime
