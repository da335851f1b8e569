// The display tests draw on the X server they are given and read its clipboard with xclip: run
// by hand (say under xvfb-run) rather than through the display wrapper, they would otherwise
// fall back to the tests' offscreen platform, whose clipboard is Qt's own.
#include <cstdlib>

namespace {

const bool drawsOnTheDisplay = [] {
    if (std::getenv("DISPLAY") != nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    return true;
}();

}  // namespace
