// Runs work once a window first showed its content. Qt paints a widget window as it handles the
// window's first exposure, so a call queued behind that exposure runs after the first frame went
// to the display. Work for a window that is not exposed within the limit (minimised, on no
// screen), or for no window at all, runs at the limit or at once. Main thread; the work runs
// once, on the main thread, never within this call.
#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace Ombry::AfterFirstPaint {

void run(QWidget* window, std::chrono::milliseconds limit, std::function<void()> work);

}  // namespace Ombry::AfterFirstPaint
